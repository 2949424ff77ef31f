#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LogHook.h"
#include "base/ProcessLauncher.h"
#include "net/Curl.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The download folder on the maker's web server; the 64-bit programs lie in "64/" below it.
#ifndef TAVLESRV_UPDATE_ROOT_URL
#define TAVLESRV_UPDATE_ROOT_URL "https://www.solbrekk.no/nedlasting/"
#endif
inline constexpr const char* kUpdateRootUrl = TAVLESRV_UPDATE_ROOT_URL;
// The separate updater program beside the program (a Linux program: no ".exe").
inline constexpr const char* kUpdaterProgram = "brinvokEn";

// What the download window does during a transfer. The window implements it; without a
// window (tests, no display) a transfer runs silently.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    // Caption, shown, file name, "0%", bar at 0, hourglass.
    virtual void BeginTransfer(const std::string& url, const std::string& file) = 0;
    // The body's announced size, once, when there is one.
    virtual void SetExpectedSize(std::int64_t size) = 0;
    // Bytes so far; false when the user closed the window (the transfer is aborted).
    virtual bool Progress(std::int64_t done) = 0;
    // The body has arrived whole: its size.
    virtual void TransferDone(std::int64_t bytes) { (void)bytes; }
    // Normal cursor, window closed (hidden).
    virtual void EndTransfer() = 0;
    // A message box centred on the screen.
    virtual void ShowMessage(const std::string& text) = 0;
};

// Lends a download window that someone else owns (the program's one window, made at start) to a
// downloader, which otherwise owns its view.
class BorrowedDownloadView : public DownloadView {
public:
    explicit BorrowedDownloadView(DownloadView& window) : m_window(window) {}
    void BeginTransfer(const std::string& url, const std::string& file) override {
        m_window.BeginTransfer(url, file);
    }
    void SetExpectedSize(std::int64_t size) override { m_window.SetExpectedSize(size); }
    bool Progress(std::int64_t done) override { return m_window.Progress(done); }
    void TransferDone(std::int64_t bytes) override { m_window.TransferDone(bytes); }
    void EndTransfer() override { m_window.EndTransfer(); }
    void ShowMessage(const std::string& text) override { m_window.ShowMessage(text); }

private:
    DownloadView& m_window;
};

struct UpdateContext {
    SettingsStore* settings = nullptr;   // required
    std::string programFolder;           // the running program's folder, ending in "/"
    std::vector<std::string> arguments;  // the command line; [0] is the program
    // The built-in constant; tests point it at their own server.
    std::string updateRootUrl = kUpdateRootUrl;
    // Makes the download window when none exists; empty: transfers run without one.
    std::function<std::unique_ptr<DownloadView>()> makeView;
    // Opens a file with the desktop's opener.
    std::function<void(const std::string& file)> shellOpen;
    // Runs the updater; empty: LaunchDetached (its own session, not our child).
    ProcessLauncher launch;
    // CA certificates for https; empty: the system's store.
    std::string caBundle;
    // Ends the program through its normal exit, without asking: the update cannot wait for
    // an answer, and a program that stays after ShutdownPending serves with empty settings.
    std::function<void()> terminate;
    // A message box where there is no download window.
    std::function<void(const std::string& text)> showMessage;
    LogSink log = ProcessLogSink();
};

// Program files compared with and fetched from the update folder, and the updater program.
// Runs on the window thread; each call blocks until its transfer has ended.
class UpdateDownloader {
public:
    explicit UpdateDownloader(UpdateContext context);
    ~UpdateDownloader();

    // The download folder (the built-in constant), ending in "/".
    const std::string& UpdateRootUrl() const { return m_context.updateRootUrl; }
    // The root URL + "64/".
    std::string UpdateFolderUrl() const;

    // 1: the server's copy is newer (to the minute), 0: not, or no local file, -1: the check
    // failed. Shows nothing.
    int RemoteFileIsNewer(const std::string& localFile, const std::string& remote);
    // Fetches the URL into the file through the download window. The file is replaced only
    // by a complete copy, in one rename; it carries the server's Last-Modified time.
    bool DownloadToFile(const std::string& localFile, const std::string& url);
    // Places the updater beside the program when missing and, when asked, when newer.
    void RefreshUpdater(bool checkNewer);
    // Writes the settings, refreshes the updater and runs it, then ends the program. The
    // updater runs only as a regular file fetched over https (now, or found current there).
    void StartUpdater();
    // Fetches the file of that name from the update folder when the server's copy differs.
    void FetchFromUpdateFolder(const std::string& localFile, bool quitAfter, bool runAfter);

    // The download window now, when one exists (the one made at start, for instance).
    DownloadView* View() const { return m_view.get(); }
    void SetView(std::unique_ptr<DownloadView> view) { m_view = std::move(view); }

    // The transfer itself, run again by a double click on the window. A call while a
    // transfer runs (from the window's own event handling) is refused: false.
    bool RunTransfer();
    // A transfer is running now.
    bool Busy() const { return m_busy; }
    const std::string& DownloadURL() const { return m_downloadUrl; }
    const std::string& DownloadFile() const { return m_downloadFile; }
    std::int64_t DownLoadSize() const { return m_downloadSize; }
    bool DownLoadResult() const { return m_downloadResult; }

private:
    class BusyScope;
    // Refuses a call made while a transfer runs; logs the refusal.
    bool Refused(const char* what) const;
    bool EnsureView();
    // The operations themselves, for calls from inside an operation.
    int CheckNewer(const std::string& localFile, const std::string& remote);
    bool Download(const std::string& localFile, const std::string& url);
    bool Transfer();
    // Refreshes the updater; true when its copy is one the https server stands behind.
    bool Refresh(bool checkNewer);
    // Why the updater may not run; empty when it may.
    std::string UpdaterProblem(const std::string& updater, bool verified) const;
    void Message(const std::string& text);
    void Log(const std::string& line) const;

    UpdateContext m_context;
    HttpClient m_http;
    std::unique_ptr<DownloadView> m_view;
    std::string m_downloadUrl;
    std::string m_downloadFile;
    std::int64_t m_downloadSize = 0;
    bool m_downloadResult = false;
    bool m_busy = false;
};

// A URL with every space as "%20" and nothing else changed.
std::string SpacesEncoded(std::string_view url);
// Whether the address is https (letter case ignored).
bool IsHttpsUrl(std::string_view url);
// Whether remote is newer than local when both are taken to the minute in local time.
bool NewerToTheMinute(std::time_t remote, std::time_t local);

}  // namespace tavlesrv
