#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Environment.h"
#include "settings/FolderRegistry.h"
#include "settings/Identity.h"
#include "base/Log.h"
#include "base/ScreenInfo.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The four options of the command line; every argument is tested against all four and
// anything else is ignored.
struct StartupArguments {
    bool debug = false;
    bool install = false;
    std::string captionOverride;
    std::string userOverride;

    static StartupArguments Parse(const std::vector<std::string>& arguments);
};

// Used by the dialog forms to check restored window positions.
struct DesktopBounds {
    int MaxWidth = 0;
    int MaxHeight = 0;
    int MinLeft = 0;
    int MinTop = 0;
};
DesktopBounds MeasureDesktopBounds(const ScreenInfo& screens);

struct StartupOptions {
    std::vector<std::string> arguments;        // without the program name
    std::string programPath;                   // full path of the running program
    std::string workingFolder;                 // the current folder; empty: asked from the system
    const Environment* environment = nullptr;  // null: the process environment
    const ScreenInfo* screens = nullptr;       // null: the headless default
    Clock clock = SystemClock();
    std::function<void()> setDialogPalette;  // the window framework's start colours
    std::chrono::milliseconds logFlushInterval{2000};
    // Reads the settings exactly as a start does and writes nothing: no folder made, no
    // settings or log file written, no launcher placed, no "-install" tree.
    bool readOnly = false;
};

// The package folders created by "-install", in order, under the maker's folder.
const std::vector<std::string>& InstallFolderTree();

// The settings and environment modules of one run: constructing it is the module start
// (settings file chosen and opened, log set up, start lines written), Finish() the module
// end (settings stamped and written back, log saved). The destructor finishes when the
// caller did not. While it lives, its log is the process-wide log-line hook.
class StartupConfiguration {
public:
    explicit StartupConfiguration(StartupOptions options);
    ~StartupConfiguration();
    StartupConfiguration(const StartupConfiguration&) = delete;
    StartupConfiguration& operator=(const StartupConfiguration&) = delete;

    void Finish();

    SettingsStore& Settings() { return *m_store; }
    Log& GetLog() { return *m_log; }
    FolderRegistry& Folders() { return *m_folders; }
    const Identity& GetIdentity() const { return *m_identity; }
    const Environment& GetEnvironment() const { return *m_environment; }
    const StartupArguments& Arguments() const { return m_startupArguments; }
    const DesktopBounds& Bounds() const { return m_bounds; }
    // The settings store's "FEIL:" lines from before the log was set up (a damaged settings
    // file), for the server window's view: with the defaults the log may well be off.
    const std::vector<std::string>& StartupProblems() const { return m_startupProblems; }
    const std::string& ProgramPath() const { return m_options.programPath; }

private:
    void ChooseSettingsFile();
    void SetUpLog();
    void CreateFolderTree();
    void CleanUpAtExit();

    StartupOptions m_options;
    std::unique_ptr<Environment> m_ownEnvironment;
    const Environment* m_environment;
    StartupArguments m_startupArguments;
    DesktopBounds m_bounds;
    std::unique_ptr<Identity> m_identity;
    std::unique_ptr<Log> m_log;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<FolderRegistry> m_folders;
    bool m_logReady = false;  // set before any other thread exists
    std::vector<std::string> m_startupProblems;
    bool m_finished = false;
};

}  // namespace tavlesrv
