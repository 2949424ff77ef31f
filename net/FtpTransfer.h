#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/LogHook.h"
#include "net/ServerProfile.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The FTP profile of the transfers, reloaded from the settings before each one.
struct FtpProfile {
    std::string server;
    std::string folder;
    std::string username;
    std::string password;
    std::string port;
    bool ssl = false;
    int error = 0;  // of the last transfer, see FtpError
};

// Error numbers of a transfer; callers test for 0.
enum FtpError : int {
    kFtpOk = 0,
    kFtpDownloadFailed = 500,  // also: the server does not have the file
    kFtpNoConnectionDownload = 501,
    kFtpNoConnectionUpload = 502,
    kFtpUploadFailed = 503,  // the local file could not be read or the upload broke off
};

// What the transfer window shows. Without a window a transfer runs silently.
class FtpView {
public:
    virtual ~FtpView() = default;
    virtual void ShowTransfer(const std::string& caption) = 0;  // shown, file label emptied
    virtual void SetFileName(const std::string& name) = 0;
    virtual void SetMaximum(std::int64_t bytes) = 0;
    virtual void SetProgress(std::int64_t bytes) = 0;
    virtual void SetConnected(bool connected) = 0;  // "Tilkoblet" / "Frakoblet"
    virtual void CloseTransfer() = 0;
};

struct FtpContext {
    SettingsStore* settings = nullptr;  // required
    LogSink log = ProcessLogSink();     // the "FTP: " lines
    // Runs the profile dialog modally (caption, kind); empty: no dialog.
    std::function<void(const std::string& caption, const std::string& kind)> showServerSettings;
    FtpView* view = nullptr;
    // CA certificates for FTPS; empty: the system's.
    std::string caBundle;
    // No answer from the server for this long ends the connection.
    std::chrono::seconds timeout{30};
};

// The temporary and old-copy names of a download into localFile: the file name up to its
// first dot (a leading dot belongs to the name) with ".tmp" and ".old", in the file's own
// folder; a name equal to localFile itself gets the suffix appended instead.
struct FtpSideNames {
    std::string temporary;
    std::string oldCopy;
};
FtpSideNames FtpSideNamesFor(const std::string& localFile);

// SendFil and HentFil over the FTP profile: passive mode, explicit TLS when the profile's
// SSL box is set (the server's certificate is verified).
class FtpTransfer {
public:
    explicit FtpTransfer(FtpContext context);

    void LoadFtpProfile();
    void EnsureFtpProfile();
    const FtpProfile& Profile() const { return m_profile; }

    // Uploads the file under its name into the profile's folder; the error number.
    int SendFil(const std::string& localFile);
    // Fetches the file of the same name; the local copy is replaced only by a complete,
    // non-empty download and kept as the ".old" copy. The error number.
    int HentFil(const std::string& localFile);

private:
    // Clears the error, reads the profile and shows the window for the file; its name.
    std::string BeginSession(const std::string& localFile);
    void Log(const std::string& line) const;
    std::string Url(const std::string& remotePath) const;
    std::string RemoteName(const std::string& fileName) const;

    FtpContext m_context;
    FtpProfile m_profile;
};

}  // namespace tavlesrv
