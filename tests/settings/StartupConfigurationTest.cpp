/*
 * Tests the server's startup path: command-line parsing, desktop bounds measured over monitors,
 * and StartupConfiguration, which picks or creates the settings file, logs start lines and stamps
 * the file at the end. A fixture builds each run's StartupOptions from a temporary folder, a fake
 * environment map and a settable clock, so file bytes and log stamps can be predicted exactly.
 * Each test constructs StartupConfiguration, sometimes calls Finish, and then reads the settings
 * file and the log from disk. As the second-run test shows, destroying the object without Finish
 * is enough to update the settings stamps and append the closing LOGSTRING line.
 */
#include "settings/StartupConfiguration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/IniDocument.h"
#include "base/LogHook.h"
#include "base/ScreenInfo.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

using test::SplitCrLf;

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Passed as the program path on every run. Several expected START lines and the launcher check
// spell "/opt/kvern/tavlesrv" out literally, so changing this constant also means changing those
// strings.
constexpr const char* kProgram = "/opt/kvern/tavlesrv";

// Table-driven check of StartupArguments::Parse. A non-option word such as "x" is skipped without
// stopping the scan. A trailing "--user" or "--caption" with no value leaves its override empty.
TEST(CommandLineTest, Parse) {
    // Expected outcome per argument list. Empty strings mean no override was taken.
    struct Case {
        std::vector<std::string> arguments;
        bool debug;
        bool install;
        std::string caption;
        std::string user;
    };
    const Case cases[] = {
        {{}, false, false, "", ""},
        {{"--debug"}, true, false, "", ""},
        {{"-install"}, false, true, "", ""},
        {{"--caption", "Dokumenter", "--user", "kari"}, false, false, "Dokumenter", "kari"},
        {{"x", "--user", "kari", "--debug", "-install"}, true, true, "", "kari"},
        {{"--user"}, false, false, "", ""},
        {{"--caption"}, false, false, "", ""},
        // Options compare exactly, letter case included.
        {{"--Debug", "-Install", "--USER", "kari", "debug"}, false, false, "", ""},
        // The value after an option is still tested as an option itself.
        {{"--user", "--debug"}, true, false, "", "--debug"},
    };
    // The trace prints the whole argument vector, so a failing row can be found without an index.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const StartupArguments parsed = StartupArguments::Parse(c.arguments);
        EXPECT_EQ(parsed.debug, c.debug);
        EXPECT_EQ(parsed.install, c.install);
        EXPECT_EQ(parsed.captionOverride, c.caption);
        EXPECT_EQ(parsed.userOverride, c.user);
    }
}

// Screen double: returns the given monitor list unchanged. The primary work area is fixed at
// 1920x1040 whatever the monitors are, which lets a test tell the work area apart from the monitor
// sizes.
class FixedScreens : public ScreenInfo {
public:
    explicit FixedScreens(std::vector<ScreenRect> monitors) : m_monitors(std::move(monitors)) {}
    std::vector<ScreenRect> Monitors() const override { return m_monitors; }
    ScreenRect PrimaryWorkArea() const override { return {0, 0, 1920, 1040}; }

private:
    std::vector<ScreenRect> m_monitors;
};

// The expected values treat a ScreenRect as left, top, width, height. MaxWidth and MaxHeight are
// the largest single-monitor width and height, and MinLeft and MinTop the smallest left and top.
// In row three the heights are 1024 and 900, so MaxHeight is 1024 even though that monitor sits at
// top -200. An empty list gives all zeros.
TEST(DesktopBoundsTest, MeasuredOverAllMonitors) {
    struct Case {
        std::vector<ScreenRect> monitors;
        int maxWidth, maxHeight, minLeft, minTop;
    };
    const Case cases[] = {
        {{{0, 0, 1920, 1080}}, 1920, 1080, 0, 0},
        {{{0, 0, 1920, 1080}, {-1280, -200, 1280, 1024}}, 1920, 1080, -1280, -200},
        // The monitor's own height is taken, not the height less its offset.
        {{{-1280, -200, 1280, 1024}, {0, 0, 1920, 900}}, 1920, 1024, -1280, -200},
        {{}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A temporary FixedScreens is enough here, because only the returned bounds are kept.
        const DesktopBounds bounds = MeasureDesktopBounds(FixedScreens(c.monitors));
        EXPECT_EQ(bounds.MaxWidth, c.maxWidth);
        EXPECT_EQ(bounds.MaxHeight, c.maxHeight);
        EXPECT_EQ(bounds.MinLeft, c.minLeft);
        EXPECT_EQ(bounds.MinTop, c.minTop);
    }
}

// Fixture that gives each test a private tree: appdata (not created, so startup must make the
// maker's folder), profile, and a working folder. All paths are built from the temporary
// directory.
class StartupConfigurationTest : public ::testing::Test {
protected:
    // Initialisers run in declaration order: m_dir comes first, and m_appData comes before m_base,
    // which is built from it. The environment lambda looks up m_variables at call time, so a test
    // can change a variable after construction and the next run sees it.
    StartupConfigurationTest()
        : m_appData(m_dir.folder() + "appdata"),
          m_profile(m_dir.folder() + "profile"),
          m_work(m_dir.folder() + "work/"),
          m_base(m_appData + "/Solbrekk/"),
          m_environment([this](const std::string& name) -> std::optional<std::string> {
              const auto it = m_variables.find(name);
              if (it == m_variables.end()) return std::nullopt;
              return it->second;
          }) {
        // These values feed the expected USER=ola line and the LOGIN line, where the computer name
        // and the domain are joined as "kontor1.solbrekk.local".
        m_variables = {{"APPDATA", m_appData},
                       {"USERPROFILE", m_profile},
                       {"USERNAME", "ola"},
                       {"COMPUTERNAME", "kontor1"},
                       {"USERDOMAIN", "solbrekk.local"}};
        // Only the working and profile folders exist beforehand. Everything under APPDATA has to
        // be created by the code under test.
        fs::create_directories(m_work);
        fs::create_directories(m_profile);
    }

    // Builds one run's options. The clock lambda reads m_now through this, so setting m_now
    // between construction and Finish changes the stamps written later. The environment is passed
    // as a pointer to a member, so the fixture must outlive the StartupConfiguration.
    StartupOptions Options(std::vector<std::string> arguments = {}) {
        StartupOptions options;
        options.arguments = std::move(arguments);
        options.programPath = kProgram;
        options.workingFolder = m_work;
        options.environment = &m_environment;
        options.clock = [this] { return m_now; };
        options.logFlushInterval = std::chrono::milliseconds(0);
        return options;
    }

    // Writes a settings file into the working folder, which makes startup use it instead of the
    // maker's folder.
    void WriteWorkIni(const std::string& text, const std::string& name = "solbrekk.ini") {
        WriteFileBytes(m_work + name, text);
    }

    // The log stays under the maker's folder even when the settings file comes from the working
    // folder.
    std::string LogPath() const { return m_base + "log/tavlesrv.log"; }
    // The stamp format matches the literal "15.01.2024 09:30:00" for the initial clock, that is
    // day.month.year hour:minute:second.
    std::string Stamp() const { return FormatDateTime(m_now); }

    static IniDocument ParseFile(const std::string& path) {
        return IniDocument::Parse(ReadFileBytes(path));
    }
    // A missing key gives "<missing>", so a failure message shows the difference between an absent
    // key and an empty value.
    static std::string Value(const IniDocument& document, const char* section, const char* key) {
        const std::string* value = document.Find(section, key);
        return value ? *value : "<missing>";
    }

    TempDir m_dir;
    std::string m_appData;
    std::string m_profile;
    std::string m_work;
    std::string m_base;
    std::map<std::string, std::string> m_variables;
    Environment m_environment;
    // Start time shared by every run unless a test moves it.
    DateTime m_now{2024, 1, 15, 9, 30, 0};
};

// With no file in the working folder, startup creates one under APPDATA/Solbrekk/etc and its bytes
// must match exactly.
TEST_F(StartupConfigurationTest, NewSettingsFileInTheMakersFolderIsByteExact) {
    StartupConfiguration startup(Options());
    const std::string path = m_base + "etc/solbrekk.ini";
    EXPECT_EQ(startup.Settings().SettingsFile(), path);
    EXPECT_EQ(startup.Settings().SettingsFolder(), m_base + "etc/");

    // Lines end in CRLF, and every section, the last included, is followed by a blank line.
    std::string expected = "[INI_SELF]\r\n";
    // On creation, CREATED_ and MODIFIED_ carry the same seven keys in the same order with the
    // same values.
    for (const char* group : {"CREATED_", "MODIFIED_"}) {
        const std::string g = group;
        expected += g + "TIME=15.01.2024 09:30:00\r\n" + g + "NAME=" + path + "\r\n" + g +
                    "PROGRAM=" + kProgram + "\r\n" + g + "USER=ola\r\n" + g +
                    "INIVERSION=11.80/64\r\n" + g + "BUILD=3450\r\n" + g +
                    "LOGIN=LOGIN: ola  node: kontor1.solbrekk.local\r\n";
    }
    // Key order matters because the comparison is byte for byte. Adjacent literals split in the
    // middle of a key, such as "AutoDocument_" "UseDatePrefix", are joined by the compiler into
    // one line. etc_folder ends in a slash, but log_folder does not.
    expected +=
        "\r\n[STANDARD]\r\n"
        "WinFrameLeft=0\r\nWinFrameHeight=1080\r\nWinFrameTop=0\r\nWinFrameWidth=1920\r\n"
        "s_SetupMenu=2\r\ns_SetupOverForm=2\r\ns_SetupNewWindow=1\r\ns_SetupStatusUpdate=4\r\n"
        "HideSmallTaskModule=0\r\nShowTaskCalendar=1\r\nShowTaskTask=1\r\nShowTaskComment=1\r\n"
        "ShowTaskCalendarDone=1\r\nShowTaskMeetingIssues=0\r\nShowInactiveCompany=0\r\n"
        "SaveWindowHistoryLog=1\r\nDocumentHideInvalid=1\r\nAllowBigFiles=1\r\n"
        "AutoDocument_EnterSearch=1\r\nAutoDocumentInsertData=1\r\nAutoDocumentCreateTumb=1\r\n"
        "AutoDocumentConfirmOverwrite=1\r\nAutoDocument_PrivateEmail=1\r\nAutoDocument_"
        "UseDatePrefix=1\r\n"
        "AutoDocument_UsePicturePrefix=1\r\nDocumentShowOnlyNew=0\r\nDocumentShowOnlyNew2=1\r\n"
        "DocumentShowPicture=1\r\nDocumentShowPDF=1\r\nDocumentShowOffice=1\r\nDocumentShowVector="
        "1\r\n"
        "DocumentShowUndefined=1\r\nDocumentShowMail=1\r\nDocumentShowVideo=1\r\nDocumentShowMusic="
        "1\r\n"
        "DocumentShowProgram=1\r\nDocumentShowSource=1\r\nSQL_SlowLine=1\r\nLoadDBGridValues=1\r\n"
        "DB_Version=1\r\nUseCloseMenu=1\r\nSkriver_ToppMarg=10\r\nSkriver_BunnMarg=10\r\n"
        "Skriver_VenstreMarg=10\r\nSkriver_HoyreMarg=10\r\nPrintOwnerInfo=1\r\nSkriver_"
        "BrevSidenummer=1\r\n"
        "SumHourInOrder=1\r\nCheckHourInOrder=1\r\nCheckCostCenterInOrder=1\r\nORP_ShowCalReg=1\r\n"
        "ORP_ShowCal=1\r\nORP_UseCalReg=1\r\nFakturaDager=10 "
        "dager\r\nArbeid_ArbeidstidStart=08:00\r\n"
        "Arbeid_ArbeidstidSlutt=16:00\r\nArbeid_PauseLengd1=30\r\nArbeid_PauseLengd2=30\r\n"
        "Arbeid_PauseTid1=12:00\r\nArbeid_PauseTid2=16:00\r\nAutoCorrectHours=1\r\n"
        "\r\n[FOLDERS]\r\n"
        "etc_folder=" +
        m_base +
        "etc/\r\n"
        "log_folder=" +
        m_base +
        "log\r\n"
        "\r\n";
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// An existing working-folder file is used and becomes etc_folder, and no file is made under
// APPDATA. The log is read after the scope ends, so it holds four lines: three written at start
// and the LOGSTRING line added when the object ends.
TEST_F(StartupConfigurationTest, SettingsFileInTheWorkingFolderIsUsedAndStartLinesLogged) {
    WriteWorkIni("[STANDARD]\r\nLogToFile=1\r\n");
    {
        StartupConfiguration startup(Options());
        EXPECT_EQ(startup.Settings().SettingsFile(), m_work + "solbrekk.ini");
        EXPECT_EQ(startup.Settings().SettingsFolder(), m_work);
        EXPECT_EQ(startup.Settings().ReadString("FOLDERS", "etc_folder", ""), m_work);
        ASSERT_TRUE(startup.GetLog().SaveLog());
    }
    EXPECT_FALSE(fs::exists(m_base + "etc/solbrekk.ini"));
    const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(LogPath()));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Stamp() + " START: " + kProgram);
    EXPECT_EQ(lines[1], Stamp() + " INIFIL: " + m_work + "solbrekk.ini");
    EXPECT_EQ(lines[2], Stamp() + " BRUKER: ola");
    // rfind with position 0 is a prefix test. Only the start is checked, because the rest of the
    // line holds stamps.
    EXPECT_EQ(lines[3].rfind(Stamp() + " LOGSTRING:  hs_basic_START: ", 0), 0u) << lines[3];
}

// The LOGIN line appears only with --debug or VerboseLogging=1. --user replaces the BRUKER name,
// and a bare trailing --user falls back to USERNAME. The log is read inside the loop, before the
// object is destroyed, so LOGSTRING is not yet present and three or four lines are expected.
TEST_F(StartupConfigurationTest, StartLinesByOptionsAndSettings) {
    struct Case {
        const char* description;
        std::vector<std::string> arguments;
        std::string settings;
        std::vector<std::string> texts;
    };
    const std::string inifil = "INIFIL: " + m_work + "solbrekk.ini";
    const std::string login = "LOGIN: ola  node: kontor1.solbrekk.local";
    const Case cases[] = {
        {"plain", {}, "LogToFile=1\r\n", {"START: /opt/kvern/tavlesrv", inifil, "BRUKER: ola"}},
        {"--debug",
         {"--debug"},
         "LogToFile=1\r\n",
         {"START: /opt/kvern/tavlesrv", inifil, "BRUKER: ola", login}},
        {"setting",
         {},
         "LogToFile=1\r\nVerboseLogging=1\r\n",
         {"START: /opt/kvern/tavlesrv", inifil, "BRUKER: ola", login}},
        {"--user",
         {"--user", "kari"},
         "LogToFile=1\r\n",
         {"START: /opt/kvern/tavlesrv", inifil, "BRUKER: kari"}},
        {"--user last",
         {"--user"},
         "LogToFile=1\r\n",
         {"START: /opt/kvern/tavlesrv", inifil, "BRUKER: ola"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The log appends across runs, so it is removed to keep each row's lines apart.
        fs::remove(LogPath());
        WriteWorkIni("[STANDARD]\r\n" + c.settings);
        StartupConfiguration startup(Options(c.arguments));
        ASSERT_TRUE(startup.GetLog().SaveLog());
        std::vector<std::string> expected;
        for (const std::string& text : c.texts) expected.push_back(Stamp() + " " + text);
        EXPECT_EQ(SplitCrLf(ReadFileBytes(LogPath())), expected);
    }
}

// --debug turns verbose logging on, but with LogToFile=0 no log file is made. LogLine returns -1
// when nothing is written.
TEST_F(StartupConfigurationTest, DebugAloneDoesNotTurnLoggingOn) {
    WriteWorkIni("[STANDARD]\r\nLogToFile=0\r\n");
    {
        StartupConfiguration startup(Options({"--debug"}));
        EXPECT_TRUE(startup.GetLog().VerboseLogging());
        EXPECT_FALSE(startup.GetLog().LogToFile());
        EXPECT_EQ(LogLine("anything"), -1);
        startup.Finish();
    }
    EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(StartupConfigurationTest, LogonIniFileIsSwitchedTo) {
    struct Case {
        std::string logonSetting;
        std::string fileInUse;
    };
    const Case cases[] = {
        {"", "solbrekk.ini"},
        {"LogonIniFile=other.ini\r\n", "other.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileInUse);
        fs::remove(LogPath());
        WriteWorkIni("[STANDARD]\r\nLogToFile=1\r\nUseLogonIniFile=1\r\n" + c.logonSetting);
        WriteWorkIni("[STANDARD]\r\nLogToFile=1\r\nMarker=other\r\n", "other.ini");
        StartupConfiguration startup(Options());
        EXPECT_EQ(startup.Settings().SettingsFile(), m_work + c.fileInUse);
        ASSERT_TRUE(startup.GetLog().SaveLog());
        const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(LogPath()));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], Stamp() + " INIFIL: " + m_work + c.fileInUse);
    }
}

// Finish writes TemperaryAutoLogon=0 and LogonIniFile=localhost.ini. CREATED_TIME keeps the start,
// MODIFIED_TIME takes the exit time, and the LOGSTRING line is stamped at exit while every hs_
// value in it shows the start stamp.
TEST_F(StartupConfigurationTest, FinishStampsTheExitAndWritesTheLog) {
    WriteWorkIni("[STANDARD]\r\nLogToFile=1\r\n");
    const std::string start = Stamp();
    StartupConfiguration startup(Options());
    // Moving the clock after construction separates start stamps from exit stamps.
    m_now = DateTime{2024, 1, 15, 17, 45, 30};
    startup.Finish();

    const IniDocument settings = ParseFile(m_work + "solbrekk.ini");
    EXPECT_EQ(Value(settings, "STANDARD", "TemperaryAutoLogon"), "0");
    EXPECT_EQ(Value(settings, "STANDARD", "LogonIniFile"), "localhost.ini");
    EXPECT_EQ(Value(settings, "INI_SELF", "CREATED_TIME"), start);
    EXPECT_EQ(Value(settings, "INI_SELF", "MODIFIED_TIME"), "15.01.2024 17:45:30");
    EXPECT_EQ(Value(settings, "FOLDERS", "log_folder"), m_base + "log");

    EXPECT_EQ(ReadFileBytes(LogPath()), start + " START: /opt/kvern/tavlesrv\r\n" + start +
                                            " INIFIL: " + m_work + "solbrekk.ini\r\n" + start +
                                            " BRUKER: ola\r\n"
                                            "15.01.2024 17:45:30 LOGSTRING:  hs_basic_START: " +
                                            start + " hs_basic_STOP: " + start + " hs_reg_Start: " +
                                            start + " hs_reg_Stop: " + start + "\r\n");
}

// ClearLogFileOnStartup drops the old line. The log then holds a clearing notice, the three start
// lines and LOGSTRING: five lines in total.
TEST_F(StartupConfigurationTest, ClearLogFileOnStartupReplacesTheOldLog) {
    fs::create_directories(m_base + "log");
    WriteFileBytes(LogPath(), "01.01.2020 00:00:00 old line\r\n");
    WriteWorkIni("[STANDARD]\r\nLogToFile=1\r\nClearLogFileOnStartup=1\r\n");
    { StartupConfiguration startup(Options()); }
    const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(LogPath()));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], Stamp() + " LOGGFIL T\xD8MT (TextFile.ClearLog).");
    EXPECT_EQ(lines[1], Stamp() + " START: /opt/kvern/tavlesrv");
    EXPECT_EQ(lines[4].rfind(Stamp() + " LOGSTRING: ", 0), 0u) << lines[4];
}

// Startup must survive being unable to create anything, and must still report the settings path it
// would have used.
TEST_F(StartupConfigurationTest, UnusableMakersFolderStillRunsAndEnds) {
    // APPDATA lies below a regular file: no folder, settings file or log can be made.
    WriteFileBytes(m_dir.path() / "blocker", "x");
    m_appData = m_dir.folder() + "blocker/appdata";
    // The map is changed after fixture construction, and the environment lambda picks up the new
    // value on the next lookup.
    m_variables["APPDATA"] = m_appData;
    {
        StartupConfiguration startup(Options({"-install"}));
        EXPECT_EQ(startup.Settings().SettingsFile(), m_appData + "/Solbrekk/etc/solbrekk.ini");
        // A new, empty store: logging stays off.
        EXPECT_EQ(LogLine("not logged"), -1);
        startup.Finish();
    }
    // The blocking file must not have been overwritten or removed.
    EXPECT_EQ(ReadFileBytes(m_dir.path() / "blocker"), "x");
}

// A second run with a later clock keeps CREATED_TIME from the first run, updates MODIFIED_TIME,
// and appends exactly four lines after the first run's bytes.
TEST_F(StartupConfigurationTest, SecondRunKeepsCreatedStampsAndAppendsToTheLog) {
    WriteWorkIni("[STANDARD]\r\nLogToFile=1\r\n");
    const std::string first = Stamp();
    { StartupConfiguration startup(Options()); }
    const std::string afterFirst = ReadFileBytes(LogPath());

    m_now = DateTime{2024, 2, 1, 8, 0, 0};
    { StartupConfiguration startup(Options()); }
    const IniDocument settings = ParseFile(m_work + "solbrekk.ini");
    EXPECT_EQ(Value(settings, "INI_SELF", "CREATED_TIME"), first);
    EXPECT_EQ(Value(settings, "INI_SELF", "MODIFIED_TIME"), "01.02.2024 08:00:00");
    const std::string afterSecond = ReadFileBytes(LogPath());
    ASSERT_EQ(afterSecond.substr(0, afterFirst.size()), afterFirst);
    EXPECT_EQ(SplitCrLf(afterSecond.substr(afterFirst.size())).size(), 4u);
    // Once the object is gone, LogLine writes nothing.
    EXPECT_EQ(LogLine("after the run"), -1);
}

// A mode of 0444 makes the settings file read-only. Its bytes must be unchanged after Finish, and
// the log is still written.
TEST_F(StartupConfigurationTest, ReadOnlySettingsFileIsLeftUntouched) {
    const std::string text = "[STANDARD]\r\nLogToFile=1\r\n";
    WriteWorkIni(text);
    fs::permissions(m_work + "solbrekk.ini", fs::perms(0444));
    {
        StartupConfiguration startup(Options());
        startup.Finish();
    }
    EXPECT_EQ(ReadFileBytes(m_work + "solbrekk.ini"), text);
    // The run itself went on: the log was written.
    const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(LogPath()));
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), Stamp() + " INIFIL: " + m_work + "solbrekk.ini"),
        lines.end());
}

// Replacing the file with a directory makes the exit save fail. The failure is logged exactly
// once, although the object is both finished and destroyed afterwards.
TEST_F(StartupConfigurationTest, AFailedSaveAtExitIsLoggedOnce) {
    WriteWorkIni("[STANDARD]\r\nLogToFile=1\r\n");
    const std::string path = m_work + "solbrekk.ini";
    {
        StartupConfiguration startup(Options());
        // Something now stands where the file must go: the save cannot replace it.
        fs::remove(path);
        fs::create_directory(path);
        startup.Finish();
    }
    const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(LogPath()));
    // Matches the error prefix up to the two spaces and the parenthesis. The text after that is
    // not fixed here.
    const auto failed = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with(Stamp() + " FEIL: kan ikke skrive innstillingsfilen " + path +
                                "  (");
    });
    EXPECT_EQ(failed, 1) << ReadFileBytes(LogPath());
}

TEST_F(StartupConfigurationTest, ABinarySettingsFileIsSetAsideAndReportedAtStart) {
    // The length is given explicitly because the bytes contain NULs, which would cut a C-string
    // literal short.
    const std::string garbage("\x00\x9f\x13PK\x03\x04\xff\xfe\x00\x01", 11);
    WriteWorkIni(garbage);
    const std::string path = m_work + "solbrekk.ini";
    const std::string copy = path + ".bad-20240115-093000";
    {
        StartupConfiguration startup(Options());
        EXPECT_EQ(startup.StartupProblems(),
                  std::vector<std::string>{
                      "FEIL: innstillingsfilen " + path +
                      " er ikke lesbar tekst (binært innhold); den er tatt vare på som " + copy +
                      ", og programmet går videre med standardverdier"});
        startup.Finish();
    }
    EXPECT_EQ(ReadFileBytes(copy), garbage);
    const IniDocument settings = ParseFile(path);
    EXPECT_EQ(Value(settings, "STANDARD", "s_SetupMenu"), "2");
    EXPECT_EQ(Value(settings, "INI_SELF", "CREATED_TIME"), Stamp());
}

// -install turns verbose logging on and creates this tree under the maker's folder. Each folder is
// recorded in FOLDERS with a trailing slash, and nested names use a backslash in the key, for
// example "export\html\varer_folder".
TEST_F(StartupConfigurationTest, InstallCreatesAndRegistersTheFolderTree) {
    WriteWorkIni("[STANDARD]\r\nLogToFile=1\r\n");
    const char* const tree[] = {"archive",    "backup",     "data",        "data/docs",
                                "data/tfm",   "etc",        "export",      "export/xml",
                                "export/pdf", "export/csv", "export/html", "export/html/varer",
                                "import",     "images",     "spool",       "tmp",
                                "xml",        "log",        "maler",       "maler/docs"};
    {
        StartupConfiguration startup(Options({"-install"}));
        EXPECT_TRUE(startup.GetLog().VerboseLogging());
        for (const char* name : tree) EXPECT_TRUE(fs::is_directory(m_base + name)) << name;
        startup.Finish();
    }

    const IniDocument settings = ParseFile(m_work + "solbrekk.ini");
    EXPECT_EQ(Value(settings, "FOLDERS", "doc_folder"), "/opt/doc/");
    EXPECT_EQ(Value(settings, "FOLDERS", "export\\html\\varer_folder"),
              m_base + "export/html/varer/");
    EXPECT_EQ(Value(settings, "FOLDERS", "maler\\docs_folder"), m_base + "maler/docs/");
    EXPECT_EQ(Value(settings, "FOLDERS", "archive_folder"), m_base + "archive/");

    // One line per folder, in order, before the start lines; "log" was made by then.
    const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(LogPath()));
    // Guarantees that one line per folder plus the START line can be indexed below.
    ASSERT_GE(lines.size(), std::size(tree) + 1);
    for (std::size_t i = 0; i < std::size(tree); ++i) {
        const std::string path = m_base + tree[i];
        // The log folder already exists by the time its turn comes, so its line is the FEIL
        // variant rather than "Oppretter mappen".
        const std::string expected =
            std::string(tree[i]) == "log"
                ? Stamp() + " FEIL: [mkdirsafe:17] kan ikke opprette mappen " + path
                : Stamp() + " Oppretter mappen " + path;
        EXPECT_EQ(lines[i], expected);
    }
    EXPECT_EQ(lines[std::size(tree)], Stamp() + " START: /opt/kvern/tavlesrv");
}

// The launcher goes to USERPROFILE/Desktop only in a run that creates the settings file. Neither
// Finish in that run nor a later run with the file in place writes it again.
TEST_F(StartupConfigurationTest, DesktopLauncherIsWrittenOnTheFirstRunOnly) {
    const std::string desktop = m_profile + "/Desktop/";
    const std::string launcher = desktop + "tavlesrv.desktop";
    // The Desktop folder is made here. Whether startup would create it is not tested.
    fs::create_directories(desktop);

    // A run that creates the settings file writes the launcher; the reopen at exit does not.
    {
        StartupConfiguration startup(Options());
        const std::string text = ReadFileBytes(launcher);
        EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos);
        EXPECT_NE(text.find("\nExec=/opt/kvern/tavlesrv\n"), std::string::npos) << text;
        fs::remove(launcher);
        startup.Finish();
    }
    EXPECT_FALSE(fs::exists(launcher));

    // The settings file exists now: no launcher.
    { StartupConfiguration startup(Options()); }
    EXPECT_FALSE(fs::exists(launcher));
}

// An existing launcher keeps its bytes, even though its Exec line names another program.
TEST_F(StartupConfigurationTest, ExistingDesktopLauncherIsLeftAsItIs) {
    const std::string launcher = m_profile + "/Desktop/tavlesrv.desktop";
    fs::create_directories(m_profile + "/Desktop");
    WriteFileBytes(launcher, "[Desktop Entry]\nExec=/usr/bin/other\n");
    { StartupConfiguration startup(Options()); }
    EXPECT_TRUE(fs::exists(m_base + "etc/solbrekk.ini"));
    EXPECT_EQ(ReadFileBytes(launcher), "[Desktop Entry]\nExec=/usr/bin/other\n");
}

// Passing screens overrides the defaults. The tops are 0 and 100, so MinTop is 0, and the new
// file's frame height is 1040, from PrimaryWorkArea rather than either monitor.
TEST_F(StartupConfigurationTest, BoundsComeFromTheScreens) {
    // Options keeps a pointer to this object, so it must live as long as startup.
    const FixedScreens screens({{0, 0, 2560, 1440}, {-1920, 100, 1920, 1080}});
    StartupOptions options = Options();
    options.screens = &screens;
    StartupConfiguration startup(std::move(options));
    EXPECT_EQ(startup.Bounds().MaxWidth, 2560);
    EXPECT_EQ(startup.Bounds().MaxHeight, 1440);
    EXPECT_EQ(startup.Bounds().MinLeft, -1920);
    EXPECT_EQ(startup.Bounds().MinTop, 0);
    // A new file gets the primary monitor's work area as its frame.
    EXPECT_EQ(startup.Settings().ReadInteger("STANDARD", "WinFrameHeight", 0), 1040);
}

// Every file and folder below the test folder with its kind, mode and content.
std::map<std::string, std::string> TreeSnapshot(const std::string& root) {
    // Keyed by path, so two snapshots compare regardless of iteration order. symlink_status
    // records a link's own mode rather than its target's, and only regular files add their
    // content.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto perms = static_cast<unsigned>(entry.symlink_status().permissions());
        std::string state = std::to_string(perms) + (entry.is_directory() ? " dir" : " file ");
        if (entry.is_regular_file()) state += ReadFileBytes(entry.path().string());
        tree[entry.path().string()] = state;
    }
    return tree;
}

// With readOnly, a run makes the same choices as a normal start (file location, logon switch,
// unreadable detection), but the folder tree stays identical in kinds, modes and contents, and
// nothing is logged.
TEST_F(StartupConfigurationTest, ReadOnlyRunReadsAsAStartDoesAndWritesNothing) {
    const std::string garbage("\x00\x9f\x13PK\x03\x04\xff\xfe\x00\x01", 11);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string workIni;  // empty: none in the working folder
        std::string expectedFile;
        const char* port;  // Doc_HTTP_Server_PORT as read; null when the file is unreadable
    };
    // The first row has no file at all and reads the port as 0. The logon row reads 81 from
    // kontor.ini, not from the file that names it.
    const Case cases[] = {
        {"first run: nothing exists yet", {"-install"}, "", m_base + "etc/solbrekk.ini", "0"},
        {"working folder with log clearing and an old log",
         {"--debug", "-install"},
         "[STANDARD]\r\nLogToFile=1\r\nClearLogFileOnStartup=1\r\nDoc_HTTP_Server_PORT=8080\r\n",
         m_work + "solbrekk.ini",
         "8080"},
        {"logon file switched to",
         {},
         "[STANDARD]\r\nUseLogonIniFile=1\r\nLogonIniFile=kontor.ini\r\n",
         m_work + "kontor.ini",
         "81"},
        {"binary settings file", {}, garbage, m_work + "solbrekk.ini", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from an empty APPDATA and working folder.
        fs::remove_all(m_appData);
        fs::remove_all(m_work);
        fs::create_directories(m_work);
        // Rows with a working-folder file also get kontor.ini and an old log, so that clearing or
        // rewriting them would show up in the snapshot.
        if (!c.workIni.empty()) {
            WriteWorkIni(c.workIni);
            WriteWorkIni("[STANDARD]\r\nDoc_HTTP_Server_PORT=81\r\n", "kontor.ini");
            fs::create_directories(m_base + "log");
            WriteFileBytes(LogPath(), "old line\n");
        }
        const auto before = TreeSnapshot(m_dir.folder());

        StartupOptions options = Options(c.arguments);
        options.readOnly = true;
        {
            StartupConfiguration startup(std::move(options));
            EXPECT_EQ(startup.Settings().SettingsFile(), c.expectedFile);
            // Only the binary file counts as unreadable, and only readable rows have a port to
            // check.
            EXPECT_EQ(startup.Settings().Unreadable(), c.port == nullptr);
            if (c.port != nullptr) {
                EXPECT_EQ(std::to_string(startup.Settings().GetSettingInt("Doc_HTTP_Server_PORT")),
                          c.port);
            }
            // The log name is still worked out, although nothing may be written to it.
            EXPECT_EQ(startup.GetLog().LogFileName(), m_base + "log/tavlesrv.log");
            EXPECT_EQ(startup.GetLog().LogLine("nothing"), -1);
            startup.Finish();
        }
        EXPECT_EQ(TreeSnapshot(m_dir.folder()), before);
    }
}

}  // namespace
}  // namespace tavlesrv
