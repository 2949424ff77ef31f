/*
 * Decides which paths static serving must withhold and which configured folders an HTTP root would
 * expose. Paths are compared after realpath resolves links and dots, and listed files are compared
 * by device and inode, so another name for the same file matches too. IsPrivateFile checks the
 * listed files first and then the data root, whose last part after its folder acts as a name
 * prefix.
 */
#include "server/ServedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "base/StringUtils.h"

namespace tavlesrv {

namespace {

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    // An empty path resolves as the working folder; a path that cannot be resolved gives an empty
    // string, which IsInside never counts as inside.
    return ::realpath(path.empty() ? "." : path.c_str(), resolved) ? std::string(resolved)
                                                                   : std::string();
}

bool IsInside(const std::string& real, const std::string& realFolder) {
    if (real.empty() || realFolder.empty()) return false;
    if (real == realFolder) return true;
    // The appended "/" keeps "/a/bc" from counting as inside "/a/b"; the root "/" already ends
    // with one.
    return real.starts_with(realFolder == "/" ? realFolder : realFolder + "/");
}

}  // namespace

bool IsServerFileName(std::string_view name) {
    static constexpr std::array<std::string_view, 16> kNames = {
        "index.html",   "finddocuments.html", "documentlist.html", "album.html",
        "productlist.html", "contactlist.html", "tavlesrv.css",    "netbar.png",
        "document.png", "product.png",        "album.png",         "contact.png",
        "solbrekk.ini", "mycert.pem",         "tavlesrv.log",      "mycert-ca-key.pem"};
    // Case too: on a shared folder from Windows the names are one file.
    for (const std::string_view own : kNames)
        if (EqualsIgnoreCase(name, own)) return true;
    // A page's or a picture's private temporary name.
    return name.find(".tmp-") != std::string_view::npos;
}

std::string FolderOfRoot(const std::string& root) {
    const auto slash = root.find_last_of('/');
    return slash == std::string::npos ? std::string() : root.substr(0, slash + 1);
}

bool IsPrivateFile(const std::string& path, const PrivateFiles& privateFiles) {
    struct stat target {};
    // A path that stat cannot reach is never private.
    if (::stat(path.c_str(), &target) != 0) return false;
    for (const std::string& file : privateFiles.files) {
        struct stat own {};
        if (!file.empty() && ::stat(file.c_str(), &own) == 0 && own.st_dev == target.st_dev &&
            own.st_ino == target.st_ino)
            return true;
    }
    // The data root: its folder, and in it the names that begin with the root's last part.
    const std::string& root = privateFiles.dataRoot;
    if (root.empty()) return false;
    const std::string folder = FolderOfRoot(root);
    // Root "/srv/data/tavle" gives folder "/srv/data/" and prefix "tavle"; root "/srv/data/" gives
    // an empty prefix, so everything in that folder is private.
    const std::string prefix = root.substr(folder.size());
    const std::string realFolder = privateFiles.resolvedDataFolder.empty()
                                       ? RealPath(folder)
                                       : privateFiles.resolvedDataFolder;
    const std::string real = RealPath(path);
    if (!IsInside(real, realFolder) || real == realFolder) return false;
    if (prefix.empty()) return true;
    // Start skips the folder and its slash: for realFolder "/srv/data" and real
    // "/srv/data/tavle.html", the compare begins at index 10 and matches "tavle".
    const std::size_t start = realFolder == "/" ? 1 : realFolder.size() + 1;
    return real.compare(start, prefix.size(), prefix) == 0;
}

std::vector<RootOverlapCandidate> OwnFolders(const std::string& dataRoot,
                                             const std::string& settingsFile,
                                             const std::string& logFile) {
    char cwd[PATH_MAX];
    // When getcwd fails, the folder is left empty, and RealPath resolves an empty folder as "."
    // anyway.
    return {
        {"arbeidsmappa", ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()},
        {"datamappa", FolderOfRoot(dataRoot)},
        {"innstillingsmappa", FolderOfRoot(settingsFile)},
        {"loggmappa", FolderOfRoot(logFile)},
    };
}

std::vector<std::string> OverlappingRoots(const std::string& httpRoot,
                                          const std::vector<RootOverlapCandidate>& candidates) {
    std::vector<std::string> found;
    if (httpRoot.empty()) return found;
    const std::string realRoot = RealPath(httpRoot);
    if (realRoot.empty()) return found;
    for (const RootOverlapCandidate& candidate : candidates) {
        const std::string real = RealPath(candidate.folder);
        // Only candidates at or inside the root are reported, never a root lying inside a
        // candidate.
        if (IsInside(real, realRoot)) found.push_back(candidate.what + " " + real);
    }
    return found;
}

}  // namespace tavlesrv
