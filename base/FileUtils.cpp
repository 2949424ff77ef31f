/*
 * Gives the size of a regular file found by a path whose last component may hold * or ?, and the
 * user's desktop folder. FileSize makes the path absolute first, then either stats the one named
 * file or lists its folder, matches the names with fnmatch on an escaped pattern, sorts them and
 * takes the first regular file's size.
 */
#include "base/FileUtils.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/UniqueFile.h"

namespace tavlesrv {

namespace {

int32_t low32(off_t size) {
    // Keeps the low 32 bits, so a 3 GiB file (3221225472) comes out as -1073741824.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size)));
}

bool regularFileSize(const std::string& path, off_t& size) {
    struct stat info {};
    // stat follows symbolic links; a missing path, a directory or a device gives false.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = info.st_size;
    return true;
}

// Only * and ? are wildcards, as for the Windows call this replaces; "[" and "\" are
// escaped so fnmatch takes them literally.
std::string fnmatchPattern(const std::string& name) {
    std::string pattern;
    for (const char c : name) {
        if (c == '[' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

int32_t FileSize(const std::string& path) {
    if (path.empty()) return -1;
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    if (error || absolute.empty()) return -1;

    const auto slash = absolute.rfind('/');
    const std::string name = absolute.substr(slash + 1);
    off_t size = 0;
    if (name.find_first_of("*?") == std::string::npos) {
        return regularFileSize(absolute, size) ? low32(size) : -1;
    }

    // A match directly under the root leaves slash at 0, where an empty folder would fail opendir.
    const std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
    const UniqueDir dir(opendir(folder.c_str()));
    if (!dir) return -1;
    std::vector<std::string> matches;
    const std::string pattern = fnmatchPattern(name);
    while (const dirent* entry = readdir(dir.get())) {
        // "." and ".." can match a pattern such as "*"; being directories, they are skipped below.
        if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) matches.emplace_back(entry->d_name);
    }
    // Sorted so "first" does not depend on the file system's order.
    std::sort(matches.begin(), matches.end());
    for (const auto& match : matches) {
        if (regularFileSize(folder + "/" + match, size)) return low32(size);
    }
    return -1;
}

std::string DesktopFolder(const Environment& env) {
    const std::string profile = env.userProfile();
    std::error_code error;
    if (std::filesystem::is_directory(profile + "/Desktop/", error)) return profile + "/Desktop/";
    // Taken without checking that it exists.
    return profile + "/Skrivebord/";
}

}  // namespace tavlesrv
