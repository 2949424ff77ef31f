/*
 * Builds one run's settings, log, identity and folder registry, and takes them down again at the
 * end. The constructor fixes the start order: the log is created first so the trace marks land in
 * it, then the arguments and identity are read, then the store opens the chosen settings file, and
 * only then is the log pointed at its file. Settings problems reported before that point are kept
 * in m_startupProblems and replayed once the log is ready. Finish writes the exit values back
 * under the store lock, runs the temporary-file cleanup, closes the store and finishes the log;
 * the destructor calls it, and a second call returns at once.
 */
#include "settings/StartupConfiguration.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/DesktopShortcut.h"
#include "base/FileUtils.h"
#include "base/LogHook.h"
#include "base/TemporaryFileCleaner.h"
#include "base/TextUtils.h"

namespace tavlesrv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFileName = "solbrekk.ini";

std::string CurrentFolder() {
    std::error_code error;
    const fs::path current = fs::current_path(error);
    // When the system cannot report the current folder, "." is used, so the working folder is
    // always a usable relative path.
    return error ? std::string(".") : current.string();
}

// Only the last path part, e.g. "/usr/bin/tavlesrv" gives "tavlesrv"; the log uses it as the
// program's file name.
std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

StartupArguments StartupArguments::Parse(const std::vector<std::string>& arguments) {
    StartupArguments result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto next = [&] {
            // An option given as the last argument gets an empty value, so "--user" alone leaves
            // userOverride empty.
            return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        };
        if (argument == "--debug") result.debug = true;
        if (argument == "-install") result.install = true;
        if (argument == "--caption") result.captionOverride = next();
        if (argument == "--user") result.userOverride = next();
    }
    return result;
}

DesktopBounds MeasureDesktopBounds(const ScreenInfo& screens) {
    // All four fields start at zero, so MinLeft and MinTop can only become negative, e.g. a
    // monitor at left -1920 gives MinLeft -1920; with no monitors every field stays zero.
    DesktopBounds bounds;
    for (const ScreenRect& monitor : screens.Monitors()) {
        if (monitor.left < bounds.MinLeft) bounds.MinLeft = monitor.left;
        if (monitor.top < bounds.MinTop) bounds.MinTop = monitor.top;
        if (monitor.width - std::abs(monitor.left) > bounds.MaxWidth)
            bounds.MaxWidth = monitor.width;
        if (monitor.height - std::abs(monitor.top) > bounds.MaxHeight)
            bounds.MaxHeight = monitor.height;
    }
    return bounds;
}

const std::vector<std::string>& InstallFolderTree() {
    // The sibling programs' own data and template folders are not part of this program.
    static const std::vector<std::string> tree = {
        "archive",     "backup",      "data",         "data\\docs",
        "data\\tfm",   "etc",         "export",       "export\\xml",
        "export\\pdf", "export\\csv", "export\\html", "export\\html\\varer",
        "import",      "images",      "spool",        "tmp",
        "xml",         "log",         "maler",        "maler\\docs"};
    return tree;
}

StartupConfiguration::StartupConfiguration(StartupOptions options) : m_options(std::move(options)) {
    // Whatever the source, the working folder ends in a slash, because ChooseSettingsFile appends
    // the file name to it directly.
    if (m_options.workingFolder.empty()) m_options.workingFolder = CurrentFolder();
    m_options.workingFolder = WithTrailingSlash(m_options.workingFolder);
    if (!m_options.environment) m_ownEnvironment = std::make_unique<Environment>();
    m_environment = m_options.environment ? m_options.environment : m_ownEnvironment.get();
    const ScreenInfo headless;
    const ScreenInfo& screens = m_options.screens ? *m_options.screens : headless;

    Log::Options logOptions;
    logOptions.clock = m_options.clock;
    logOptions.programFileName = FileNameOf(m_options.programPath);
    logOptions.flushInterval = m_options.logFlushInterval;
    // The lambda reads m_folders when it is called, not here, so the log must not ask for its
    // folder before m_folders is set below.
    logOptions.logFolder = [this] { return m_folders->FolderPath("log"); };
    m_log = std::make_unique<Log>(std::move(logOptions));
    SetProcessLog(m_log.get());

    // The text utilities' start step: their separators are fixed forms, so only the
    // trace marks remain.
    m_log->MarkStartTrace("hs_basic_START");
    m_log->MarkStartTrace("hs_basic_STOP");

    m_log->MarkStartTrace("hs_reg_Start");
    m_bounds = MeasureDesktopBounds(screens);
    m_startupArguments = StartupArguments::Parse(m_options.arguments);
    // "--debug" or "-install" turns verbose logging on before the settings are read, and the
    // VerboseLogging setting can then no longer turn it off.
    if (m_startupArguments.debug || m_startupArguments.install) m_log->SetVerboseLogging(true);
    m_identity = std::make_unique<Identity>(*m_environment, m_startupArguments.userOverride);

    SettingsContext context;
    context.environment = m_environment;
    context.clock = m_options.clock;
    // Both lambdas go through m_identity, so it has to exist before the store is constructed and
    // calls them to stamp the file.
    context.currentUser = [this] { return m_identity->CurrentUser(); };
    context.loginText = [this] { return m_identity->LoginText(); };
    context.programPath = m_options.programPath;
    context.screens = m_options.screens;
    context.timeSeparator = TimeSeparator();
    context.readOnly = m_options.readOnly;
    context.onFirstRun = [this] {
        CreateDesktopShortcut(DesktopFolder(*m_environment), m_options.programPath);
    };
    // A settings problem also goes to stderr: the log may be off, or on the same full disk.
    context.log = [this](std::string_view line) {
        std::fprintf(stderr, "tavlesrv: %.*s\n", static_cast<int>(line.size()), line.data());
        // Until SetUpLog sets m_logReady, lines are kept and replayed later; afterwards they go
        // straight to the log.
        if (m_logReady)
            LogLine(line);
        else
            m_startupProblems.emplace_back(line);
    };
    m_store = std::make_unique<SettingsStore>(std::move(context));
    // The registry needs the store, so it is created after it and before ChooseSettingsFile, which
    // registers the "etc" folder in it.
    m_folders = std::make_unique<FolderRegistry>(*m_store, *m_environment, ProcessLogSink());

    ChooseSettingsFile();
    m_log->MarkStartTrace("hs_reg_Stop");
    if (m_options.setDialogPalette) m_options.setDialogPalette();
    SetUpLog();
    // A read-only run never builds the install tree, even when "-install" is given.
    if (m_startupArguments.install && !m_options.readOnly) CreateFolderTree();
    // The setting is read only now, after ChooseSettingsFile, so it comes from the final settings
    // file.
    if (!m_log->VerboseLogging())
        m_log->SetVerboseLogging(m_store->GetSettingBool("VerboseLogging"));

    m_log->LogLine("START: " + m_options.programPath);
    m_log->LogLine("INIFIL: " + m_store->SettingsFile());
    m_log->LogLine("BRUKER: " + m_identity->CurrentUser());
    if (m_log->VerboseLogging()) m_identity->LogIdentity(ProcessLogSink());
}

StartupConfiguration::~StartupConfiguration() {
    // Finish runs before the hook is cleared, so its lines still reach the process-wide log.
    Finish();
    SetProcessLog(nullptr);
}

void StartupConfiguration::ChooseSettingsFile() {
    const std::string etcFolder = m_environment->makerFolder() + "etc/";
    std::error_code error;
    // The working folder wins only when solbrekk.ini already exists there as a regular file;
    // otherwise the maker's etc folder is used, e.g. "/home/a/work/" holding the file opens
    // "/home/a/work/solbrekk.ini".
    std::string folder = fs::is_regular_file(m_options.workingFolder + kSettingsFileName, error)
                             ? m_options.workingFolder
                             : etcFolder;
    if (!fs::is_directory(folder, error)) {
        folder = etcFolder;
        // A folder that cannot be made leaves an empty store whose flushes fail.
        if (!m_options.readOnly) fs::create_directories(folder, error);
    }
    // The re-entrant lock is held across the open and the possible switch, so no other thread
    // reads from the first file while the second is being chosen.
    std::lock_guard lock(*m_store);
    m_store->OpenSettings(fs::absolute(folder + kSettingsFileName, error).string());

    // With UseLogonIniFile set, the store flushes and moves to LogonIniFile in the same folder,
    // and an empty name falls back to solbrekk.ini.
    if (m_store->GetSettingBool("UseLogonIniFile")) {
        std::string logonFile = m_store->GetSetting("LogonIniFile");
        if (logonFile.empty()) logonFile = kSettingsFileName;
        m_store->SwitchSettingsFile(logonFile);
    }
    // Registered after any switch, so "etc" names the folder of the file actually in use.
    m_folders->SetFolderPath("etc", m_store->SettingsFolder());
}

void StartupConfiguration::SetUpLog() {
    // A read-only run keeps the log off: nothing is written to its file.
    m_log->SetLogToFile(!m_options.readOnly && m_store->GetSettingBool("LogToFile"));
    if (!m_options.readOnly && m_store->GetSettingBool("ClearLogFileOnStartup")) m_log->ClearLog();
    // The flag is set before the replay, so any line reported during or after it goes straight to
    // the log instead of the list.
    m_logReady = true;
    for (const std::string& line : m_startupProblems) m_log->LogLine(line);
    // Finding the log file registers the log folder. Its old lines stay in the file and
    // new ones are appended, which is the same log as reading them in.
    m_log->LogFileName();
}

void StartupConfiguration::CreateFolderTree() {
    const fs::path programFolder = fs::path(m_options.programPath).parent_path();
    // A program at "/opt/x/bin/tavlesrv" registers "/opt/x/doc" as its doc folder.
    m_folders->SetFolderPath("doc", (programFolder / ".." / "doc").lexically_normal().string());
    const std::string base = m_environment->makerFolder();
    std::error_code error;
    fs::create_directories(base, error);
    const LogSink log = ProcessLogSink();
    for (const std::string& name : InstallFolderTree()) {
        const std::string path = base + FolderNameToPath(name);
        // Each folder is made and registered one by one, in the tree's order; mkdirsafe reports
        // through the process log sink.
        mkdirsafe(path, log);
        m_folders->SetFolderPath(name, path);
    }
}

void StartupConfiguration::CleanUpAtExit() {
    // Only the package's main program cleans; this program's name never matches.
    if (!m_store->GetSettingBool("DeleteTemporaryFiles") ||
        m_options.programPath.find("Kvern11") == std::string::npos)
        return;
    CleanupOptions options;
    options.preserveWorkFiles = m_store->GetSettingBool("PreserveWorkFiles");
    options.preserveTemporaryPictures = m_store->GetSettingBool("PreserveTemporaryPictures");
    options.deleteWebData = m_store->GetSettingBool("DeleteWEBdata");
    CleanupFolders folders;
    folders.workingFolder = m_options.workingFolder;
    folders.tmpFolder = m_folders->FolderPath("tmp");
    folders.tempVariable = m_identity->TempFolder();
    folders.windowsFolder = m_environment->variable("WINDIR");
    folders.spoolFolder = m_identity->SpoolFolder();
    TemporaryFileCleaner(options, ProcessLogSink())
        .CleanTemporaryFiles(folders, m_store->GetSettingBool("DeleteSystemTemporaryFiles"));
}

void StartupConfiguration::Finish() {
    if (m_finished) return;
    m_finished = true;
    if (m_options.readOnly) return;
    bool saved = false;
    {
        std::lock_guard lock(*m_store);
        // These exit values are written under the same lock as the flush that follows, so no other
        // thread's change lands between them.
        m_store->PutSettingBool("TemperaryAutoLogon", false);
        m_store->PutSetting("LogonIniFile", "localhost.ini");
        // Reopen so the MODIFIED_ stamps carry the exit time. A failed flush (logged) keeps
        // the memory as it is instead of reading the old file back, and is not tried twice.
        saved = !m_store->IsReadOnly() && m_store->UpdateFile();
        // The reload happens only after a successful flush, so a failed write never replaces what
        // is in memory with the older file.
        if (saved) {
            m_store->CloseSettings();
            m_store->OpenSettings(m_store->SettingsFile());
        }
    }
    CleanUpAtExit();
    // With a shutdown pending, the store is left open and is not flushed a second time here.
    if (!m_store->ShutdownPending()) {
        // The second flush writes whatever the cleanup changed, and it is tried only when the
        // first flush succeeded.
        if (saved && !m_store->IsReadOnly()) m_store->UpdateFile();
        m_store->CloseSettings();
    }
    m_log->Finish();
}

}  // namespace tavlesrv
