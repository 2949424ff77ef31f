#pragma once

#include <functional>
#include <string>

#include "base/LogSink.h"

namespace tavlesrv {

// Which files survive a clean-up (the settings PreserveWorkFiles, PreserveTemporaryPictures
// and DeleteWEBdata).
struct CleanupOptions {
    bool preserveWorkFiles = false;
    bool preserveTemporaryPictures = false;
    bool deleteWebData = false;
};

// Where the clean-up looks; the start-up fills this from the folder registry and identity.
struct CleanupFolders {
    std::string workingFolder;  // the current working folder, ending in "/"
    std::string tmpFolder;      // FolderPath("tmp")
    std::string tempVariable;   // the TEMP folder (Identity::TempFolder), no trailing "/"
    std::string windowsFolder;  // the WINDIR variable; empty on Linux, then skipped
    std::string spoolFolder;    // Identity::SpoolFolder; empty on Linux
};

// Deletes the package's temporary files at exit (only the package's main program asks).
class TemporaryFileCleaner {
public:
    // busy(true) before a folder is cleaned and busy(false) after: the busy mouse pointer.
    TemporaryFileCleaner(CleanupOptions options, LogSink log,
                         std::function<void(bool)> busy = nullptr);

    void CleanTemporaryFiles(const CleanupFolders& folders, bool systemFoldersToo);
    // Cleans one folder tree, keeping the folder itself; paths of 6 characters or fewer
    // and missing folders are left alone.
    void CleanFolder(std::string path);

    // The name of the web view's data folder in the temporary folder.
    static constexpr const char* kWebViewDataFolder = "tavlesrv.WebView2";

private:
    void DeleteInFolder(const std::string& path);

    CleanupOptions m_options;
    LogSink m_log;
    std::function<void(bool)> m_busy;
    std::string m_root;
};

}  // namespace tavlesrv
