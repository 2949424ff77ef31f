#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavlesrv {

// The names of the files the server writes for itself in its data root (pages, stylesheet,
// built-in pictures) and of the program's own files that may lie beside them when the data
// root is the working folder (settings, certificate, log). A document copy never takes one.
bool IsServerFileName(std::string_view name);

// The files and the folder static serving must never give out, whatever the folders' overlap:
// the settings, certificate and log files, and everything the server writes into its data
// root (a data root without a trailing "/" is a name prefix in its folder).
struct PrivateFiles {
    std::vector<std::string> files;
    std::string dataRoot;
    std::string resolvedDataFolder;  // the data root's folder resolved; empty: resolved here
};

// True when path (as it would be opened) is one of the files, the same file under another
// name or link, or lies inside the data root. A path that does not exist is not private.
bool IsPrivateFile(const std::string& path, const PrivateFiles& privateFiles);

// The places an HTTP root must not contain, by the operator's name for them.
struct RootOverlapCandidate {
    std::string what;    // "arbeidsmappa", "datamappa", ...
    std::string folder;  // as configured
};

// The folders of the program's own files, by the operator's name for them: the working
// folder (certificate), the data root, the settings file's and the log file's folders.
std::vector<RootOverlapCandidate> OwnFolders(const std::string& dataRoot,
                                             const std::string& settingsFile,
                                             const std::string& logFile);

// The candidates that lie in or are the HTTP root; empty when the root is empty or missing.
std::vector<std::string> OverlappingRoots(const std::string& httpRoot,
                                          const std::vector<RootOverlapCandidate>& candidates);

// The folder of a root that is appended to directly: "/a/b/" gives "/a/b/", "/a/bc" gives "/a/".
std::string FolderOfRoot(const std::string& root);

}  // namespace tavlesrv
