#include "net/FtpTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <utility>

#include "base/FileIO.h"
#include "base/StringUtils.h"
#include "net/Curl.h"

namespace tavlesrv {

namespace {

std::string FileNamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

FtpSideNames FtpSideNamesFor(const std::string& localFile) {
    // From the file name only: a dot in a folder name must not move the copies out of the
    // file's folder, onto files of other names.
    const std::string folder = FolderPart(localFile);
    const std::string name = FileNamePart(localFile);
    // A leading dot (a hidden file) is part of the name, not the start of an extension.
    const auto dot = name.find('.', 1);
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    FtpSideNames names{folder + stem + ".tmp", folder + stem + ".old"};
    // "liste.tmp" or "liste.old" themselves: the side copy gets a name of its own.
    if (names.temporary == localFile) names.temporary = localFile + ".tmp";
    if (names.oldCopy == localFile) names.oldCopy = localFile + ".old";
    return names;
}

namespace {

// Connection errors, as opposed to errors of the file itself.
bool IsConnectionError(int code) {
    switch (code) {
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_WRITE_ERROR:
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_UPLOAD_FAILED:
        case CURLE_READ_ERROR:
            return false;
        default:
            return true;
    }
}

}  // namespace

FtpTransfer::FtpTransfer(FtpContext context) : m_context(std::move(context)) {}

void FtpTransfer::Log(const std::string& line) const {
    LogTo(m_context.log, line);
}

void FtpTransfer::LoadFtpProfile() {
    const ServerProfile stored = ReadServerProfile(*m_context.settings, "FTP");
    m_profile.server = stored.server;
    m_profile.folder = stored.folder;
    m_profile.username = stored.username;
    m_profile.password = stored.password;
    m_profile.port = stored.port;
    m_profile.ssl = stored.ssl;
}

void FtpTransfer::EnsureFtpProfile() {
    LoadFtpProfile();
    if (m_profile.server.empty()) {
        WriteServerProfile(*m_context.settings, "FTP", DefaultFtpProfile());
        if (m_context.showServerSettings) m_context.showServerSettings("Oppsett FTP-server", "FTP");
        LoadFtpProfile();
    }
    if (m_profile.username.empty()) m_profile.username = "anonymous";
    if (m_profile.password.empty()) m_profile.password = "anonymous";
}

std::string FtpTransfer::RemoteName(const std::string& fileName) const {
    std::string folder = m_profile.folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + fileName;
}

std::string FtpTransfer::Url(const std::string& remotePath) const {
    std::string host = m_profile.server;
    // An IPv6 literal needs its brackets in a URL.
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    const std::string port = m_profile.port.empty() ? "21" : m_profile.port;
    // Without changing folders the path goes to the server as given, so "/pub/x" is absolute
    // and "x" lies in the login folder.
    return "ftp://" + host + ":" + port + "/" + UrlEncode(remotePath, "/");
}

namespace {

void Prepare(CurlHandle& curl, const FtpProfile& profile, const FtpContext& context,
             const std::string& url) {
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(handle, CURLOPT_USERNAME, profile.username.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, profile.password.c_str());
    curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(handle, CURLOPT_FTPPORT, nullptr);  // passive
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(context.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(context.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(context.timeout.count()));
    if (profile.ssl) {
        curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!context.caBundle.empty())
            curl_easy_setopt(handle, CURLOPT_CAINFO, context.caBundle.c_str());
    }
}

// Transfer progress on the window's bar, when there is a window.
TransferProgress ProgressShownIn(FtpView* view) {
    return [view](std::int64_t done, std::int64_t) {
        if (view) view->SetProgress(done);
        return true;
    };
}

}  // namespace

std::string FtpTransfer::BeginSession(const std::string& localFile) {
    m_profile.error = kFtpOk;
    const std::string fileName = FileNamePart(localFile);
    LoadFtpProfile();
    if (FtpView* const view = m_context.view) {
        view->ShowTransfer(m_profile.server);
        view->SetFileName(fileName);
    }
    return fileName;
}

int FtpTransfer::SendFil(const std::string& localFile) {
    FtpView* const view = m_context.view;
    const std::string fileName = BeginSession(localFile);
    Log("FTP: Starter ny sesjon for opplasting av " + localFile);
    if (view) view->SetProgress(0);

    UniqueFd file(::open(localFile.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Log("FTP: Kan ikke finne filstørrelse, avbryter.");
        if (view) view->CloseTransfer();
        m_profile.error = kFtpUploadFailed;
        return m_profile.error;
    }
    if (view) view->SetMaximum(info.st_size);

    EnsureFtpProfile();
    Log("FTP: Kobler til " + m_profile.server + " som bruker " + m_profile.username);
    CurlHandle curl;
    // Connecting and signing in first, on the login folder, so a refused connection is
    // told apart from a failed upload; the upload reuses the connection.
    Prepare(curl, m_profile, m_context, Url(""));
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    const TransferResult connected = PerformTransfer(curl, -1, -1, {});
    if (!connected.ok) {
        Log("FTP: Feil nr. 502, kunne ikke koble til");
        m_profile.error = kFtpNoConnectionUpload;
    } else {
        if (view) view->SetConnected(true);
        const std::string remote = RemoteName(fileName);
        Prepare(curl, m_profile, m_context, Url(remote));
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(info.st_size));
        const TransferResult sent = PerformTransfer(curl, -1, file.get(), ProgressShownIn(view));
        if (!sent.ok) {
            Log("FTP: Feil nr. 503, kunne ikke laste opp " + localFile + " (" + sent.error + ")");
            m_profile.error = kFtpUploadFailed;
        }
        curl.Reset();
        if (view) view->SetConnected(false);
        Log("FTP: Kobler fra.");
    }
    if (view) view->CloseTransfer();
    return m_profile.error;
}

int FtpTransfer::HentFil(const std::string& localFile) {
    FtpView* const view = m_context.view;
    const std::string fileName = BeginSession(localFile);
    Log("FTP: Starter ny sesjon for nedlasting av " + fileName + " til " + FolderPart(localFile));
    if (view) view->SetProgress(0);

    const std::string remote = RemoteName(fileName);
    const FtpSideNames side = FtpSideNamesFor(localFile);
    const std::string& oldCopy = side.oldCopy;

    EnsureFtpProfile();
    Log("FTP: Kobler til " + m_profile.server + " som bruker " + m_profile.username);
    CurlHandle curl;
    Prepare(curl, m_profile, m_context, Url(remote));
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);  // signs in and asks for SIZE
    const TransferResult sized = PerformTransfer(curl, -1, -1, {});
    if (!sized.ok && IsConnectionError(sized.curlCode)) {
        Log("FTP: Feil nr. 501, kunne ikke koble til " + m_profile.server + " med brukernavn " +
            m_profile.username);
        m_profile.error = kFtpNoConnectionDownload;
        if (view) view->CloseTransfer();
        return m_profile.error;
    }
    if (view) view->SetConnected(true);
    if (!sized.ok || sized.contentLength < 0) {
        Log("FTP: finner ikke filen " + remote + ", avbryter forbindelse");
        curl.Reset();
        if (view) view->SetConnected(false);
        Log("FTP: " + m_profile.server + " frakoblet");
        m_profile.error = kFtpDownloadFailed;
        return m_profile.error;
    }
    if (view) view->SetMaximum(sized.contentLength);
    Log("FTP: filstørrelse " + std::to_string(sized.contentLength));

    Log("FTP: Tilkoblet, henter filen " + remote);
    // Only a file this transfer makes: a file already there under the temporary name is
    // someone's, so the download goes to a fresh name beside it.
    SideFile file(localFile, side.temporary, SideFile::Taken::KeepIt);
    const std::string& temporary = file.Path();
    bool received = false;
    if (file.Valid()) {
        Prepare(curl, m_profile, m_context, Url(remote));
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 0L);
        const TransferResult got = PerformTransfer(curl, file.Fd(), -1, ProgressShownIn(view));
        // The new copy keeps the mode of the file it replaces.
        file.KeepTargetMode();
        received = got.ok && !file.Complete(SideFile::Sync::Data);
    }
    if (!received) {
        Log("FTP: Feil nr. 500, kan ikke laste ned filen " + localFile +
            ". Sjekk at filen ikke er i bruk.");
        m_profile.error = kFtpDownloadFailed;
        file.Discard();
    }
    curl.Reset();
    if (view) view->SetConnected(false);
    Log("FTP: Kobler fra.");
    if (view) view->CloseTransfer();

    if (m_profile.error != kFtpOk) return m_profile.error;
    struct stat info {};
    if (::stat(temporary.c_str(), &info) != 0 || info.st_size == 0) {
        file.Discard();
        return m_profile.error;
    }
    if (::unlink(oldCopy.c_str()) == 0) Log("FTP: slettet midlertidig fil: " + oldCopy);
    // The old copy is a second name of the current file, so the local name never goes
    // missing: the new file takes it over in one rename.
    bool moved = false;
    if (Exists(localFile)) {
        const bool linked = ::link(localFile.c_str(), oldCopy.c_str()) == 0;
        moved = !linked && ::rename(localFile.c_str(), oldCopy.c_str()) == 0;
        if (linked || moved) Log("FTP: endret navn på " + localFile + " til " + oldCopy);
    }
    if (!file.Publish()) {
        Log("FTP: endret navn på " + temporary + " til " + localFile);
    } else {
        Log("FEIL: FTP: kan ikke endre navn på " + temporary + " til " + localFile);
        m_profile.error = kFtpDownloadFailed;
        file.Discard();
        // The local file goes back to its name.
        if (moved) ::rename(oldCopy.c_str(), localFile.c_str());
    }
    return m_profile.error;
}

}  // namespace tavlesrv
