#pragma once

#include <string>
#include <string_view>

#include "base/Environment.h"
#include "base/LogSink.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// Named working folders of the package, recorded in the section FOLDERS as
// name + "_folder" (names keep their backslash form, such as "tmp\tumb"); paths use "/".
class FolderRegistry {
public:
    FolderRegistry(SettingsStore& store, const Environment& environment, LogSink log);

    // The folder's path ending in "/", created with a default under the maker's folder when
    // the recorded one is missing (in a read-only run only named). Flushes the settings file,
    // so callers keep the result.
    std::string FolderPath(std::string_view name);
    // Records a path (a trailing "/" added to a non-empty path); does not flush.
    void SetFolderPath(std::string_view name, std::string path);
    // "logo.jpg" in the working folder when there, else in the etc folder.
    std::string LogoFile();

    // The default path of a folder name and the form stored under its key.
    struct DefaultFolder {
        std::string path;    // ends in "/"
        std::string stored;  // the value written under the key
    };
    DefaultFolder DefaultFor(std::string_view name) const;

private:
    SettingsStore& m_store;
    const Environment& m_environment;
    LogSink m_log;
};

// Creates the last level of path; logs "Oppretter mappen ..." or the "FEIL: [mkdirsafe:..."
// line and returns 0 or the system error code (an existing folder is a failure).
int mkdirsafe(const std::string& path, const LogSink& log);

// The path with a trailing "/" (an empty path stays empty).
std::string WithTrailingSlash(std::string path);

// Converts a folder name's backslashes to "/".
std::string FolderNameToPath(std::string_view name);

}  // namespace tavlesrv
