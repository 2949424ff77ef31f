#include "net/UpdateDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "base/UniqueFd.h"

namespace tavlesrv {

namespace {

constexpr std::chrono::milliseconds kReadTimeout{15000};

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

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

UpdateDownloader::UpdateDownloader(UpdateContext context) : m_context(std::move(context)) {}

UpdateDownloader::~UpdateDownloader() = default;

std::string UpdateDownloader::UpdateFolderUrl() const { return m_context.updateRootUrl + "64/"; }

void UpdateDownloader::Log(const std::string& line) const {
    if (m_context.log) m_context.log(line);
}

bool UpdateDownloader::EnsureView() {
    if (m_view || !m_context.makeView) return false;
    m_view = m_context.makeView();
    return m_view != nullptr;
}

void UpdateDownloader::Message(const std::string& text) {
    if (m_view)
        m_view->ShowMessage(text);
    else if (m_context.showMessage)
        m_context.showMessage(text);
    else
        Log("FEIL: " + text);
}

int UpdateDownloader::RemoteFileIsNewer(const std::string& localFile, const std::string& remote) {
    const std::string local = Absolute(localFile);
    const std::string url = SpacesEncoded(
        remote.find("://") == std::string::npos ? UpdateFolderUrl() + remote : remote);
    struct stat info {};
    if (::stat(local.c_str(), &info) != 0) return 0;
    m_http.SetReadTimeout(kReadTimeout);
    const TransferResult head = m_http.Head(url);
    if (!head.ok || !head.lastModified) return -1;
    return NewerToTheMinute(*head.lastModified, info.st_mtime) ? 1 : 0;
}

bool UpdateDownloader::DownloadToFile(const std::string& localFile, const std::string& url) {
    const bool created = EnsureView();
    m_downloadFile = localFile;
    m_http.SetReadTimeout(kReadTimeout);
    m_downloadUrl = SpacesEncoded(url);
    RunTransfer();
    const bool result = m_downloadResult;
    if (created) m_view.reset();
    return result;
}

bool UpdateDownloader::RunTransfer() {
    DownloadView* const view = m_view.get();
    m_downloadResult = false;
    m_downloadSize = 0;
    if (view) view->BeginTransfer(m_downloadUrl, m_downloadFile);

    const std::string target = m_downloadFile;
    const std::string part = target + ".part";
    auto fail = [&](const std::string& message) {
        ::unlink(part.c_str());
        if (view) view->EndTransfer();
        Message(message);
        return false;
    };

    UniqueFd file(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid()) return fail("Error downloading: " + m_downloadUrl);
    const TransferResult head = m_http.Head(m_downloadUrl);
    if (!head.ok) return fail("Error downloading: " + m_downloadUrl);

    bool sizeAnnounced = false;
    const TransferProgress progress = [&](std::int64_t done, std::int64_t total) {
        if (!sizeAnnounced && total > 0) {
            sizeAnnounced = true;
            m_downloadSize = total;
            if (view) view->SetExpectedSize(total);
        }
        return view == nullptr || view->Progress(done);
    };
    const TransferResult get = m_http.Get(m_downloadUrl, file.get(), progress);
    if (!get.ok) return fail("Error downloading: " + m_downloadUrl);
    if (view) view->TransferDone(get.bytes);
    // On disk before it takes the target's name, with the server's time, so a later check
    // finds the two equal.
    if (::fdatasync(file.get()) != 0) return fail("Error downloading: " + m_downloadUrl);
    if (head.lastModified) {
        const timespec times[2] = {{0, UTIME_OMIT}, {*head.lastModified, 0}};
        ::futimens(file.get(), times);
    }
    if (::close(file.release()) != 0) return fail("Error downloading: " + m_downloadUrl);
    if (view) view->EndTransfer();

    // One rename replaces the old file: there is never a moment without either file.
    if (::rename(part.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(part.c_str());
        if (Exists(target) && error != EXDEV)
            Message("Unable to delete old file (" + target + ")" + m_downloadUrl);
        else
            Message("Unable to rename " + target + ".part --> " + target + m_downloadUrl);
        return false;
    }
    m_downloadResult = true;
    return true;
}

void UpdateDownloader::RefreshUpdater(bool checkNewer) {
    std::string base = m_context.settings->GetSetting("BrinvokDownloadURL");
    if (base.empty()) base = UpdateFolderUrl();
    const std::string local = m_context.programFolder + kUpdaterProgram;
    const std::string remote = base + kUpdaterProgram;
    if (!Exists(local)) {
        DownloadToFile(local, remote);
    } else if (checkNewer && RemoteFileIsNewer(local, remote) == 1) {
        DownloadToFile(local, remote);
    }
}

void UpdateDownloader::StartUpdater() {
    m_context.settings->UpdateFile();
    RefreshUpdater(true);
    const std::string updater = m_context.programFolder + kUpdaterProgram;
    if (!Exists(updater)) {
        Log("FEIL: Finner ikke oppdateringsprogrammet " + updater);
    } else {
        // A fetched program must be runnable before the opener is asked to start it.
        struct stat info {};
        if (::stat(updater.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) == 0)
            ::chmod(updater.c_str(), (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH);
        if (m_context.shellOpen) m_context.shellOpen(updater);
    }
    m_context.settings->SetShutdownPending();
    if (m_context.terminate) m_context.terminate();
}

void UpdateDownloader::FetchFromUpdateFolder(const std::string& localFile, bool quitAfter,
                                             bool runAfter) {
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
        if (head.contentLength == localSize) {
            const bool forced = m_context.arguments.size() > 2 && m_context.arguments[2] == "-f";
            download = forced || RemoteFileIsNewer(localFile, remote) == 1;
        }
        if (download) DownloadToFile(localFile, remote);
    }
    if (runAfter && m_context.shellOpen) m_context.shellOpen(localFile);
    if (quitAfter && m_context.terminate) m_context.terminate();
}

}  // namespace tavlesrv
