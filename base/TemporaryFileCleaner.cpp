#include "base/TemporaryFileCleaner.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TextUtils.h"
#include "base/UniqueFile.h"

namespace tavlesrv {

namespace {

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The text after the last "." of the file name; empty when there is none.
std::string_view ExtensionOf(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
}

// The names are read first so that deleting does not disturb the directory stream.
std::vector<std::string> EntryNames(const std::string& path) {
    std::vector<std::string> names;
    const UniqueDir dir(::opendir(path.c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    return names;
}

}  // namespace

TemporaryFileCleaner::TemporaryFileCleaner(CleanupOptions options, LogSink log,
                                           std::function<void(bool)> busy)
    : m_options(options), m_log(std::move(log)), m_busy(std::move(busy)) {}

void TemporaryFileCleaner::CleanTemporaryFiles(const CleanupFolders& folders,
                                               bool systemFoldersToo) {
    // Old editions of the main program left in the working folder.
    std::string working = folders.workingFolder;
    if (!working.empty() && working.back() != '/') working += '/';
    for (int edition = 6; edition <= 10; ++edition) {
        const std::string file = working + "Kvern" + std::to_string(edition) + ".exe";
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0) ::unlink(file.c_str());
    }

    // The name checks are a guard against cleaning a folder that is not a temporary one.
    const std::string& tmp = folders.tmpFolder;
    if (tmp.size() > 3 && Contains(UpperAscii(tmp), "TMP")) CleanFolder(tmp);

    if (!systemFoldersToo) return;

    const std::string temp = folders.tempVariable + "/";
    if (temp.size() > 3 && Contains(UpperAscii(temp), "TEMP")) {
        CleanFolder(temp);
        // Without a Windows folder the path would become "/temp/".
        if (!folders.windowsFolder.empty()) CleanFolder(folders.windowsFolder + "/temp/");
    }

    if (Contains(UpperAscii(folders.spoolFolder), "SPOOL")) CleanFolder(folders.spoolFolder);
}

void TemporaryFileCleaner::CleanFolder(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    if (path.size() <= 6 || !IsFolder(path)) return;

    m_root = path;
    if (m_busy) m_busy(true);
    DeleteInFolder(path);
    if (m_busy) m_busy(false);
}

void TemporaryFileCleaner::DeleteInFolder(const std::string& path) {
    for (const std::string& name : EntryNames(path)) {
        const std::string full = path + name;
        struct stat info {};
        // lstat: a symbolic link is deleted as a file and never followed out of the tree.
        if (::lstat(full.c_str(), &info) != 0) continue;

        if (S_ISDIR(info.st_mode)) {
            if (name != kWebViewDataFolder || m_options.deleteWebData) {
                DeleteInFolder(full + "/");
            }
            continue;
        }

        const std::string_view extension = ExtensionOf(name);
        if (m_options.preserveTemporaryPictures && IsPictureFile(extension)) continue;
        if (m_options.preserveWorkFiles && (IsOfficeFile(extension) || IsCadFile(extension))) {
            continue;
        }

        // Only real files: chmod on a link would change its target.
        if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
            ::chmod(full.c_str(), (info.st_mode & 07777) | S_IWUSR);
        }
        if (::unlink(full.c_str()) != 0) {
            const int error = errno;
            if (m_log) m_log("ERROR: Can not delete " + full + std::to_string(error));
        }
    }

    // A folder still holding kept files simply stays.
    if (path != m_root) ::rmdir(path.c_str());
}

}  // namespace tavlesrv
