/*
 * Fetches program files and the separate updater from the update folder over one HttpClient,
 * showing progress in an optional DownloadView. Each public operation first asks Refused whether
 * another is running, then holds a BusyScope while calling private helpers that call each other
 * freely. Download sets the file and URL members and runs Transfer, which writes into a side file
 * and renames it over the target only when complete. StartUpdater chains writing the settings,
 * Refresh, the checks in UpdaterProblem and the launch, then marks shutdown and terminates when a
 * terminate callback exists.
 */
#include "net/UpdateDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "base/FileIO.h"
#include "base/UniqueFd.h"

namespace tavlesrv {

namespace {

constexpr std::chrono::milliseconds kReadTimeout{15000};

// stat follows symbolic links, and any kind of entry, a folder included, counts as existing.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Returns the text after the last "/": "a/b" gives "b", a path without "/" is returned whole, and
// one ending in "/" gives an empty name.
std::string FileNamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// Year, month, day, hour and minute of a time in local time, as one comparable number.
long long MinuteKey(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    // Every field below the year fits in two decimal digits, so multiplying by 100 per step keeps
    // the order: comparing the numbers compares the times, with seconds ignored.
    return ((((local.tm_year + 1900LL) * 100 + local.tm_mon + 1) * 100 + local.tm_mday) * 100 +
            local.tm_hour) * 100 + local.tm_min;
}

}  // namespace

std::string SpacesEncoded(std::string_view url) {
    std::string encoded;
    encoded.reserve(url.size());
    for (const char c : url) {
        if (c == ' ')
            encoded += "%20";
        else
            encoded += c;
    }
    return encoded;
}

bool NewerToTheMinute(std::time_t remote, std::time_t local) {
    return MinuteKey(remote) > MinuteKey(local);
}

bool IsHttpsUrl(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return false;
    }
    return true;
}

UpdateDownloader::UpdateDownloader(UpdateContext context) : m_context(std::move(context)) {
    m_http.SetCaBundle(m_context.caBundle);
}

UpdateDownloader::~UpdateDownloader() = default;

std::string UpdateDownloader::UpdateFolderUrl() const { return m_context.updateRootUrl + "64/"; }

void UpdateDownloader::Log(const std::string& line) const {
    LogTo(m_context.log, line);
}

bool UpdateDownloader::EnsureView() {
    // Returns true only when a view was made here, so Download knows to destroy it afterwards. An
    // existing view, a missing factory or a factory returning null all give false.
    if (m_view || !m_context.makeView) return false;
    m_view = m_context.makeView();
    return m_view != nullptr;
}

void UpdateDownloader::Message(const std::string& text) {
    // A view's message box comes first, then the context's callback; with neither, the text goes
    // to the log prefixed with "FEIL: ".
    if (m_view)
        m_view->ShowMessage(text);
    else if (m_context.showMessage)
        m_context.showMessage(text);
    else
        Log("FEIL: " + text);
}

// Marks the downloader busy for one public operation.
class UpdateDownloader::BusyScope {
public:
    explicit BusyScope(UpdateDownloader& owner) : m_owner(owner) { m_owner.m_busy = true; }
    // Cleared on every way out of the operation, exceptions included.
    ~BusyScope() { m_owner.m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    UpdateDownloader& m_owner;
};

bool UpdateDownloader::Refused(const char* what) const {
    // The window lets its events run during a transfer, so a double click or a second
    // "Download" lands here; the one curl handle and the transfer's state belong to the
    // running transfer until it ends.
    if (!m_busy) return false;
    Log(std::string("FEIL: Ei nedlasting går alt, ") + what + " vart avvist");
    return true;
}

int UpdateDownloader::RemoteFileIsNewer(const std::string& localFile, const std::string& remote) {
    if (Refused("RemoteFileIsNewer")) return -1;
    BusyScope busy(*this);
    return CheckNewer(localFile, remote);
}

bool UpdateDownloader::DownloadToFile(const std::string& localFile, const std::string& url) {
    if (Refused("DownloadToFile")) return false;
    BusyScope busy(*this);
    return Download(localFile, url);
}

bool UpdateDownloader::RunTransfer() {
    if (Refused("RunTransfer")) return false;
    BusyScope busy(*this);
    return Transfer();
}

void UpdateDownloader::RefreshUpdater(bool checkNewer) {
    if (Refused("RefreshUpdater")) return;
    BusyScope busy(*this);
    Refresh(checkNewer);
}

int UpdateDownloader::CheckNewer(const std::string& localFile, const std::string& remote) {
    const std::string local = Absolute(localFile);
    // A remote name without "://" is taken relative to the 64-bit update folder, and its spaces
    // are then encoded.
    const std::string url = SpacesEncoded(
        remote.find("://") == std::string::npos ? UpdateFolderUrl() + remote : remote);
    struct stat info {};
    if (::stat(local.c_str(), &info) != 0) return 0;
    m_http.SetReadTimeout(kReadTimeout);
    const TransferResult head = m_http.Head(url);
    // A server that answers without Last-Modified cannot be compared, so the result is -1, not 0.
    if (!head.ok || !head.lastModified) return -1;
    return NewerToTheMinute(*head.lastModified, info.st_mtime) ? 1 : 0;
}

bool UpdateDownloader::Download(const std::string& localFile, const std::string& url) {
    const bool created = EnsureView();
    m_downloadFile = localFile;
    m_http.SetReadTimeout(kReadTimeout);
    m_downloadUrl = SpacesEncoded(url);
    Transfer();
    // Transfer's own return value is not used; m_downloadResult is true only when Transfer reached
    // its end.
    const bool result = m_downloadResult;
    // Only a view made for this download is dropped; one set by SetView or made earlier stays.
    if (created) m_view.reset();
    return result;
}

bool UpdateDownloader::Transfer() {
    DownloadView* const view = m_view.get();
    m_downloadResult = false;
    m_downloadSize = 0;
    if (view) view->BeginTransfer(m_downloadUrl, m_downloadFile);

    const std::string target = m_downloadFile;
    const std::string url = m_downloadUrl;
    SideFile part(target, target + ".part", SideFile::Taken::Replace);
    // Every failure from here on discards the side file, closes the view, shows the message and
    // returns false. The target is replaced only by Publish below.
    auto fail = [&](const std::string& message) {
        part.Discard();
        if (view) view->EndTransfer();
        Message(message);
        return false;
    };

    if (!part.Valid()) return fail("Error downloading: " + url);
    // The HEAD request supplies the Last-Modified time given to the finished file. A failed HEAD
    // stops before any body is fetched.
    const TransferResult head = m_http.Head(url);
    if (!head.ok) return fail("Error downloading: " + url);

    bool sizeAnnounced = false;
    const TransferProgress progress = [&](std::int64_t done, std::int64_t total) {
        // The size is passed on once, at the first report with a positive total, so a server that
        // sends no length never announces one.
        if (!sizeAnnounced && total > 0) {
            sizeAnnounced = true;
            m_downloadSize = total;
            if (view) view->SetExpectedSize(total);
        }
        // Without a view the transfer always continues; with one, a false from Progress aborts the
        // GET.
        return view == nullptr || view->Progress(done);
    };
    const TransferResult get = m_http.Get(url, part.Fd(), progress);
    if (!get.ok) return fail("Error downloading: " + url);
    if (view) view->TransferDone(get.bytes);
    // The new copy keeps the mode of the file it replaces (a program stays runnable), is on
    // disk before it takes the target's name, and has the server's time, so a later check
    // finds the two equal.
    part.KeepTargetMode();
    // A true result from Complete counts as failure.
    if (part.Complete(SideFile::Sync::Data, head.lastModified)) return fail("Error downloading: " + url);
    if (view) view->EndTransfer();

    // One rename replaces the old file: there is never a moment without either file.
    if (const std::error_code error = part.Publish()) {
        part.Discard();
        // EXDEV means the side file and the target lie on different file systems, so the rename
        // message is shown; otherwise an existing target is reported as not deletable.
        if (Exists(target) && error.value() != EXDEV)
            Message("Unable to delete old file (" + target + ")" + url);
        else
            Message("Unable to rename " + target + ".part --> " + target + url);
        return false;
    }
    m_downloadResult = true;
    return true;
}

bool UpdateDownloader::Refresh(bool checkNewer) {
    // A BrinvokDownloadURL setting replaces the update folder as the base. It needs a trailing "/"
    // because the program name is appended directly.
    std::string base = m_context.settings->GetSetting("BrinvokDownloadURL");
    if (base.empty()) base = UpdateFolderUrl();
    const std::string local = m_context.programFolder + kUpdaterProgram;
    const std::string remote = base + kUpdaterProgram;
    const bool secure = IsHttpsUrl(remote);
    // The result means "the copy now beside the program came from an https URL": a missing updater
    // counts only when its download succeeds and the URL is https.
    if (!Exists(local)) return Download(local, remote) && secure;
    if (!checkNewer) return false;
    const int newer = CheckNewer(local, remote);
    if (newer == 1) return Download(local, remote) && secure;
    // An updater found current (0) on an https server counts as verified, but a failed check (-1)
    // never does. With an http base, every path gives false.
    return newer == 0 && secure;
}

std::string UpdateDownloader::UpdaterProblem(const std::string& updater, bool verified) const {
    struct stat info {};
    // lstat rather than stat, so a symbolic link is not followed and fails the regular-file test
    // below.
    if (::lstat(updater.c_str(), &info) != 0)
        return "Finner ikke oppdateringsprogrammet " + updater;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return "Oppdateringsprogrammet " + updater + " er ikkje ei vanleg fil som høyrer oss til";
    // Checked before the execute bit is touched, so an unverified file is never made runnable. The
    // chmod after it adds only the owner's execute bit and keeps the other permission bits.
    if (!verified)
        return "Oppdateringsprogrammet " + updater +
               " er ikkje henta over https no; det blir ikkje starta";
    // A fetched program must be runnable.
    if ((info.st_mode & S_IXUSR) == 0 &&
        ::chmod(updater.c_str(), (info.st_mode & 07777) | S_IXUSR) != 0)
        return "Oppdateringsprogrammet " + updater + " kan ikkje gjerast køyrbart";
    return {};
}

void UpdateDownloader::StartUpdater() {
    if (Refused("StartUpdater")) return;
    BusyScope busy(*this);
    // The settings are written to the file first, before the program ends below.
    m_context.settings->UpdateFile();
    const bool verified = Refresh(true);
    const std::string updater = m_context.programFolder + kUpdaterProgram;
    const std::string problem = UpdaterProblem(updater, verified);
    if (!problem.empty()) {
        Log("FEIL: " + problem);
    } else {
        // Run directly, started without arguments, in its own session: it outlives us and
        // replaces the program once we have gone.
        const std::vector<std::string> argv{updater};
        if (m_context.launch)
            m_context.launch(argv, m_context.programFolder);
        else
            LaunchDetached(argv, m_context.programFolder);
        Log("Startar oppdateringsprogrammet " + updater);
    }
    // The end is not negotiable: a program left running with ShutdownPending would answer
    // every request with empty settings. Without a way to end, nothing is set.
    if (!m_context.terminate) return;
    // Reached whether or not the updater was started, so a failed check still ends the program.
    // The shutdown flag is set before terminate runs.
    m_context.settings->SetShutdownPending();
    m_context.terminate();
}

void UpdateDownloader::FetchFromUpdateFolder(const std::string& localFile, bool quitAfter,
                                             bool runAfter) {
    if (Refused("FetchFromUpdateFolder")) return;
    BusyScope busy(*this);
    // Only the file's name is used, so a local path "dir/x" asks for x in the update folder.
    const std::string remote = UpdateFolderUrl() + FileNamePart(localFile);
    struct stat info {};
    const std::int64_t localSize =
        ::stat(localFile.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
    m_http.SetReadTimeout(kReadTimeout);
    const TransferResult head = m_http.Head(SpacesEncoded(remote));
    if (!head.ok) {
        if (m_view) m_view->EndTransfer();
        Message("Error downloading: " + remote + " to " + localFile);
    } else {
        bool download = true;
        // Sizes that differ lead to a download without a time check. Equal sizes download only
        // when the server's copy is newer to the minute or the third argument is "-f". Example: a
        // local file of 1000 bytes against an announced 1200 is downloaded at once.
        if (head.contentLength == localSize) {
            const bool forced = m_context.arguments.size() > 2 && m_context.arguments[2] == "-f";
            download = forced || CheckNewer(localFile, remote) == 1;
        }
        if (download) Download(localFile, remote);
    }
    // Opening and quitting happen whatever the download did, a failed download included.
    if (runAfter && m_context.shellOpen) m_context.shellOpen(localFile);
    if (quitAfter && m_context.terminate) m_context.terminate();
}

}  // namespace tavlesrv
