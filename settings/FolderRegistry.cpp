/*
 * Resolves named working folders to paths through the FOLDERS section of a SettingsStore. A
 * recorded path is expanded and checked; when it is missing or not a folder, a default under the
 * maker's folder is created (unless the store writes nothing), recorded and returned. Lookups run
 * under a SettingsSectionGuard, so the section switch and the store's lock hold for the whole
 * read-modify-write. Helpers turn backslash names into slash paths, append a trailing slash and
 * create a single folder level with logging.
 */
#include "settings/FolderRegistry.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "base/StringUtils.h"
#include "settings/SettingsSectionGuard.h"

namespace tavlesrv {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

void CreateWithParents(const std::string& path) {
    // Failures surface later, in the file operation of the caller.
    std::error_code ignored;
    fs::create_directories(path, ignored);
}

}  // namespace

std::string WithTrailingSlash(std::string path) {
    // Only a non-empty path gains the slash, so an empty recorded value stays empty rather than
    // becoming "/".
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string FolderNameToPath(std::string_view name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

int mkdirsafe(const std::string& path, const LogSink& log) {
    // mkdir creates only the last level, and mode 0777 is further narrowed by the process umask.
    if (::mkdir(path.c_str(), 0777) != 0) {
        const int code = errno;
        if (log)
            log("FEIL: [mkdirsafe:" + std::to_string(code) + "] kan ikke opprette mappen " + path);
        return code;
    }
    if (log) log("Oppretter mappen " + path);
    return 0;
}

FolderRegistry::FolderRegistry(SettingsStore& store, const Environment& environment, LogSink log)
    : m_store(store), m_environment(environment), m_log(std::move(log)) {}

FolderRegistry::DefaultFolder FolderRegistry::DefaultFor(std::string_view name) const {
    const std::string base = m_environment.makerFolder();
    // The thumbnail folder stores its path with the slash; other names store it without, while
    // path always ends in "/".
    if (EqualsIgnoreCase(name, "tmp\\tumb")) {
        const std::string path = base + "tmp/tumb/";
        return {path, path};
    }
    if (EqualsIgnoreCase(name, "data\\tfm") || EqualsIgnoreCase(name, "data\\docs")) {
        // substr(5) drops "data\", so "data\tfm" maps to base + "data/tfm/" and is stored in that
        // same form.
        const std::string path = base + "data/" + FolderNameToPath(name.substr(5)) + "/";
        return {path, path};
    }
    // Example: "etc" stores base + "etc" and has the path base + "etc/".
    const std::string path = base + FolderNameToPath(name);
    return {path + "/", path};
}

std::string FolderRegistry::FolderPath(std::string_view name) {
    const SettingsSectionGuard section(m_store, "FOLDERS");
    const std::string key = std::string(name) + "_folder";

    std::string folder = m_environment.expandPlaceholders(m_store.GetSetting(key));
    // An empty value or one naming no existing folder falls back to the default, and the key is
    // rewritten even in a run that writes nothing, which then only names the default.
    if (folder.empty() || !IsFolder(folder)) {
        const bool create = !m_store.WritesNothing();
        if (create) CreateWithParents(m_environment.makerFolder());
        const DefaultFolder fallback = DefaultFor(name);
        if (create && !IsFolder(fallback.path)) {
            CreateWithParents(fallback.path);
            // A new thumbnail folder gets its own sub-folder for the small pictures.
            if (EqualsIgnoreCase(name, "tmp\\tumb")) CreateWithParents(fallback.path + "tumb/");
        }
        m_store.PutSetting(key, fallback.stored);
        folder = fallback.stored;
    }
    folder = WithTrailingSlash(folder);
    // The flush runs on every call, also when nothing changed; UpdateFile declines in several
    // cases and its result is ignored here.
    m_store.UpdateFile();
    return folder;
}

void FolderRegistry::SetFolderPath(std::string_view name, std::string path) {
    const SettingsSectionGuard section(m_store, "FOLDERS");
    m_store.PutSetting(std::string(name) + "_folder", WithTrailingSlash(std::move(path)));
}

std::string FolderRegistry::LogoFile() {
    std::error_code ignored;
    // Looked up relative to the process's working folder before the etc folder.
    if (fs::exists("logo.jpg", ignored)) return "logo.jpg";
    return FolderPath("etc") + "logo.jpg";
}

}  // namespace tavlesrv
