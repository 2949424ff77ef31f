/*
 * Tests SettingsStore through the shared fixture: each test opens a file under the temporary
 * folder, calls the store, and checks either the in-memory values or the exact bytes written by
 * UpdateFile. The tests cover the layout of a new file (stamp groups, a frame from the work area,
 * first-run defaults), restamping on reopen, checks of a stored window frame against the monitors,
 * integer and boolean parsing, and typed writes. They also cover the recent-file and history
 * lists, section guards, encodings kept across a save, and what happens with read-only, unreadable
 * or unwritable paths, symbolic links and switching files. Table-driven cases use parameterized
 * suites named after each case.
 */
#include "settings/SettingsStore.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "base/TextCodec.h"
#include "settings/SettingsSectionGuard.h"
#include "tests/settings/SettingsStoreFixture.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

class SettingsStoreTest : public test::SettingsStoreFixture {};

// The keys seeded into STANDARD of a new file, in the exact order expected after the four WinFrame
// keys. A change to the seeded set or its order must be mirrored here.
constexpr const char* kFirstRunDefaults =
    "s_SetupMenu=2\r\ns_SetupOverForm=2\r\ns_SetupNewWindow=1\r\ns_SetupStatusUpdate=4\r\n"
    "HideSmallTaskModule=0\r\nShowTaskCalendar=1\r\nShowTaskTask=1\r\nShowTaskComment=1\r\n"
    "ShowTaskCalendarDone=1\r\nShowTaskMeetingIssues=0\r\nShowInactiveCompany=0\r\n"
    "SaveWindowHistoryLog=1\r\nDocumentHideInvalid=1\r\nAllowBigFiles=1\r\n"
    "AutoDocument_EnterSearch=1\r\nAutoDocumentInsertData=1\r\nAutoDocumentCreateTumb=1\r\n"
    "AutoDocumentConfirmOverwrite=1\r\nAutoDocument_PrivateEmail=1\r\n"
    "AutoDocument_UseDatePrefix=1\r\nAutoDocument_UsePicturePrefix=1\r\nDocumentShowOnlyNew=0\r\n"
    "DocumentShowOnlyNew2=1\r\nDocumentShowPicture=1\r\nDocumentShowPDF=1\r\n"
    "DocumentShowOffice=1\r\nDocumentShowVector=1\r\nDocumentShowUndefined=1\r\n"
    "DocumentShowMail=1\r\nDocumentShowVideo=1\r\nDocumentShowMusic=1\r\nDocumentShowProgram=1\r\n"
    "DocumentShowSource=1\r\nSQL_SlowLine=1\r\nLoadDBGridValues=1\r\nDB_Version=1\r\n"
    "UseCloseMenu=1\r\nSkriver_ToppMarg=10\r\nSkriver_BunnMarg=10\r\nSkriver_VenstreMarg=10\r\n"
    "Skriver_HoyreMarg=10\r\nPrintOwnerInfo=1\r\nSkriver_BrevSidenummer=1\r\nSumHourInOrder=1\r\n"
    "CheckHourInOrder=1\r\nCheckCostCenterInOrder=1\r\nORP_ShowCalReg=1\r\nORP_ShowCal=1\r\n"
    "ORP_UseCalReg=1\r\nFakturaDager=10 dager\r\nArbeid_ArbeidstidStart=08:00\r\n"
    "Arbeid_ArbeidstidSlutt=16:00\r\nArbeid_PauseLengd1=30\r\nArbeid_PauseLengd2=30\r\n"
    "Arbeid_PauseTid1=12:00\r\nArbeid_PauseTid2=16:00\r\nAutoCorrectHours=1\r\n";

// Builds the seven lines of one stamp group under a prefix. Program, user and login come from the
// fixture's context; version and build are written by the store itself.
std::string StampGroup(const std::string& group, const std::string& time, const std::string& path) {
    return group + "TIME=" + time + "\r\n" + group + "NAME=" + path + "\r\n" + group +
           "PROGRAM=/opt/tavlesrv/tavlesrv\r\n" + group + "USER=kari\r\n" + group +
           "INIVERSION=11.80/64\r\n" + group + "BUILD=3450\r\n" + group +
           "LOGIN=LOGIN: kari  node: pc.firma\r\n";
}

// Created and modified stamps share one time because both are written on the same open. Each
// section ends with a blank line, including the last.
TEST_F(SettingsStoreTest, ANewFileGetsStampsWorkAreaFrameAndTheFirstRunDefaults) {
    store->OpenSettings(IniPath());
    ASSERT_TRUE(store->UpdateFile());
    const std::string expected =
        "[INI_SELF]\r\n" + StampGroup("CREATED_", "06.04.2026 09:05:07", IniPath()) +
        StampGroup("MODIFIED_", "06.04.2026 09:05:07", IniPath()) + "\r\n[STANDARD]\r\n" +
        "WinFrameLeft=0\r\nWinFrameHeight=1040\r\nWinFrameTop=0\r\nWinFrameWidth=1920\r\n" +
        kFirstRunDefaults + "\r\n";
    EXPECT_EQ(ReadFileBytes(IniPath()), expected);
    EXPECT_EQ(firstRuns, 1);
}

// Closing and reopening under a later clock restamps only MODIFIED_. firstRuns stays 1 because the
// file exists and is not seeded again.
TEST_F(SettingsStoreTest, ReopeningRestampsOnlyTheModifiedGroupAndDoesNotSeedAgain) {
    store->OpenSettings(IniPath());
    store->PutSetting("FakturaDager", "14 dager");
    ASSERT_TRUE(store->UpdateFile());
    now = {2026, 12, 24, 18, 0, 0};
    store->CloseSettings();
    store->OpenSettings(IniPath());
    EXPECT_EQ(store->ReadString("INI_SELF", "CREATED_TIME", ""), "06.04.2026 09:05:07");
    EXPECT_EQ(store->ReadString("INI_SELF", "MODIFIED_TIME", ""), "24.12.2026 18:00:00");
    EXPECT_EQ(store->GetSetting("FakturaDager"), "14 dager");
    EXPECT_EQ(firstRuns, 1);
}

// The same store is opened twice without closing. A missing or an empty MODIFIED_TIME both replace
// CREATED_TIME with the current time, yet neither counts as a first run.
TEST_F(SettingsStoreTest, AMissingOrEmptyModifiedTimeGetsAFreshCreatedGroup) {
    for (const char* modified : {"", "MODIFIED_TIME=\r\n"}) {
        WriteFileBytes(IniPath(),
                       std::string("[INI_SELF]\r\nCREATED_TIME=01.01.2001 00:00:00\r\n") +
                           modified + "[STANDARD]\r\n");
        store->OpenSettings(IniPath());
        EXPECT_EQ(store->ReadString("INI_SELF", "CREATED_TIME", ""), "06.04.2026 09:05:07")
            << modified;
        EXPECT_EQ(firstRuns, 0);
    }
}

struct FrameCase {
    const char* name;
    int left, top, width, height;
    bool kept;
};

class WindowFrameTest : public SettingsStoreTest,
                        public ::testing::WithParamInterface<FrameCase> {};

TEST_P(WindowFrameTest, KeepsAFrameOnlyWhenItFitsTheDesktop) {
    const FrameCase& c = GetParam();
    // Two monitors side by side, the second one left of the primary one.
    screens.monitors = {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};
    WriteFileBytes(IniPath(), "[STANDARD]\r\nWinFrameLeft=" + std::to_string(c.left) +
                                  "\r\nWinFrameTop=" + std::to_string(c.top) +
                                  "\r\nWinFrameWidth=" + std::to_string(c.width) +
                                  "\r\nWinFrameHeight=" + std::to_string(c.height) + "\r\n");
    store->OpenSettings(IniPath());
    // A rejected frame falls back to the fake work area: left 0, top 0, width 1920, height 1040.
    const int expected[4] = {c.kept ? c.left : 0, c.kept ? c.top : 0, c.kept ? c.width : 1920,
                             c.kept ? c.height : 1040};
    EXPECT_EQ(store->GetSettingInt("WinFrameLeft"), expected[0]);
    EXPECT_EQ(store->GetSettingInt("WinFrameTop"), expected[1]);
    EXPECT_EQ(store->GetSettingInt("WinFrameWidth"), expected[2]);
    EXPECT_EQ(store->GetSettingInt("WinFrameHeight"), expected[3]);
}

// The virtual desktop here spans left -1280 to 1920: 3200 x 1080.
INSTANTIATE_TEST_SUITE_P(Frames, WindowFrameTest,
                         ::testing::Values(FrameCase{"smallest", 0, 0, 800, 600, true},
                                           FrameCase{"tooLow", 0, 0, 800, 599, false},
                                           FrameCase{"tooNarrow", 0, 0, 799, 600, false},
                                           FrameCase{"onLeftMonitor", -1280, 0, 1280, 1000, true},
                                           FrameCase{"leftOfDesktop", -1281, 0, 1280, 1000, false},
                                           FrameCase{"aboveDesktop", 0, -1, 800, 600, false},
                                           FrameCase{"lowestTop", 0, 480, 800, 600, true},
                                           FrameCase{"topTooLow", 0, 481, 800, 600, false},
                                           FrameCase{"rightmostLeft", 2400, 0, 800, 600, true},
                                           FrameCase{"leftTooFarRight", 2401, 0, 800, 600, false}),
                         [](const auto& instance) { return std::string(instance.param.name); });

struct IntegerCase {
    const char* name;
    const char* stored;
    int asInteger;  // with default 0
    bool asBool;
};

class IntegerReadTest : public SettingsStoreTest,
                        public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerReadTest, ReadsDecimalAndHexAndFallsBackToTheDefault) {
    const IntegerCase& c = GetParam();
    store->OpenSettings(IniPath());
    store->PutSetting("Value", c.stored);
    EXPECT_EQ(store->GetSettingInt("Value"), c.asInteger);
    EXPECT_EQ(store->GetSettingBool("Value"), c.asBool);
    // A stored value counts as an integer if it parses to nonzero or is literally "0". For
    // example, "0x" gives 0 without being "0", so ReadInteger returns its default 42.
    const bool isInteger = c.asInteger != 0 || std::string(c.stored) == "0";
    EXPECT_EQ(store->ReadInteger(SettingsStore::kStandard, "Value", 42),
              isInteger ? c.asInteger : 42);
    EXPECT_EQ(store->ReadBool(SettingsStore::kStandard, "Value", true),
              isInteger ? c.asBool : true);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IntegerReadTest,
    ::testing::Values(
        IntegerCase{"decimal", "8080", 8080, true}, IntegerCase{"zero", "0", 0, false},
        IntegerCase{"negative", "-5", -5, true}, IntegerCase{"plus", "+7", 7, true},
        IntegerCase{"hex", "0x1F", 31, true}, IntegerCase{"upperHex", "0X1f", 31, true},
        IntegerCase{"allBitsHex", "0xFFFFFFFF", -1, true},
        IntegerCase{"bareHexPrefix", "0x", 0, false}, IntegerCase{"letters", "abc", 0, false},
        IntegerCase{"word", "true", 0, false}, IntegerCase{"trailingText", "12px", 0, false},
        IntegerCase{"overflow", "99999999999", 0, false}, IntegerCase{"empty", "", 0, false}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A missing key reads as empty, false or 0. A missing section gives back the caller's default.
TEST_F(SettingsStoreTest, MissingKeysReadAsTheirDefaults) {
    store->OpenSettings(IniPath());
    EXPECT_EQ(store->GetSetting("Nope"), "");
    EXPECT_FALSE(store->GetSettingBool("Nope"));
    EXPECT_EQ(store->GetSettingInt("Nope"), 0);
    EXPECT_EQ(store->ReadString("NOSECTION", "Nope", "fallback"), "fallback");
    EXPECT_EQ(store->ReadInteger("NOSECTION", "Nope", 7), 7);
}

// Booleans are written as "1" and "0", and section and key names match regardless of case.
TEST_F(SettingsStoreTest, TypedWritesUseTheirTextForms) {
    store->OpenSettings(IniPath());
    store->PutSettingBool("Yes", true);
    store->PutSettingBool("No", false);
    store->PutSettingInt("Port", -8080);
    store->WriteBool("OTHER", "Flag", true);
    store->WriteInteger("OTHER", "Count", 12);
    EXPECT_EQ(store->GetSetting("Yes"), "1");
    EXPECT_EQ(store->GetSetting("No"), "0");
    EXPECT_EQ(store->GetSetting("Port"), "-8080");
    EXPECT_EQ(store->ReadString("other", "flag", ""), "1");
    EXPECT_EQ(store->ReadString("OTHER", "COUNT", ""), "12");
}

// Only GetSetting is blanked while shutdown is pending. Integer and boolean reads and ReadString
// still see the stored values.
TEST_F(SettingsStoreTest, WhileShutdownIsPendingOnlyGetSettingReadsEmpty) {
    store->OpenSettings(IniPath());
    store->PutSetting("Name", "Firma AS");
    store->PutSetting("Port", "8080");
    store->SetShutdownPending();
    EXPECT_EQ(store->GetSetting("Name"), "");
    EXPECT_EQ(store->GetSettingInt("Port"), 8080);
    EXPECT_TRUE(store->GetSettingBool("Port"));
    EXPECT_EQ(store->ReadString(SettingsStore::kStandard, "Name", ""), "Firma AS");
}

// Each placeholder is replaced only at its first occurrence, so the second %APPDATA% stays
// literal.
TEST_F(SettingsStoreTest, GetSettingPathExpandsTheFirstOfEachPlaceholder) {
    store->OpenSettings(IniPath());
    store->PutSetting("Root", "%APPDATA%/a/%APPDATA%/%USERPROFILE%/b");
    EXPECT_EQ(store->GetSettingPath("Root"),
              variables["APPDATA"] + "/a/%APPDATA%/" + variables["USERPROFILE"] + "/b");
}

// Re-adding /a moves it to slot 1 and shifts /c and /b down one slot. The current section is left
// as it was, and slot 0 is never written.
TEST_F(SettingsStoreTest, RecentFilesMoveToTheTopAndCloseUp) {
    store->OpenSettings(IniPath());
    store->SelectSection("OTHER");
    for (const char* path : {"/a", "/b", "/c"}) store->AddRecentFile("log", path);
    // Now SISTEFIL1=/c, SISTEFIL2=/b, SISTEFIL3=/a.
    store->AddRecentFile("log", "/a");
    EXPECT_EQ(store->ReadString("log", "SISTEFIL1", ""), "/a");
    EXPECT_EQ(store->ReadString("log", "SISTEFIL2", ""), "/c");
    EXPECT_EQ(store->ReadString("log", "SISTEFIL3", ""), "/b");
    EXPECT_EQ(store->CurrentSection(), "OTHER");
    EXPECT_EQ(store->ReadString("log", "SISTEFIL0", "never"), "never");
}

// The guard restores the previous section both on normal scope exit and when an exception leaves
// the scope.
TEST_F(SettingsStoreTest, SectionGuardSwitchesBackOnEveryWayOut) {
    store->OpenSettings(IniPath());
    store->SelectSection("OTHER");
    {
        const SettingsSectionGuard section(*store, "FIRMA_SQL");
        store->PutSetting("Servername", "db1");
        EXPECT_EQ(store->CurrentSection(), "FIRMA_SQL");
    }
    EXPECT_EQ(store->CurrentSection(), "OTHER");
    EXPECT_EQ(store->ReadString("FIRMA_SQL", "Servername", ""), "db1");
    try {
        const SettingsSectionGuard section(*store, "FOLDERS");
        throw std::runtime_error("failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(store->CurrentSection(), "OTHER");
}

// Nine adds into eight slots push /file1 out. Slot n holds /file(10-n): slot 1 has /file9 and slot
// 8 has /file2.
TEST_F(SettingsStoreTest, RecentFilesKeepTheEightNewest) {
    store->OpenSettings(IniPath());
    for (int i = 1; i <= 9; ++i) store->AddRecentFile("log", "/file" + std::to_string(i));
    for (int slot = 1; slot <= 8; ++slot)
        EXPECT_EQ(store->ReadString("log", "SISTEFIL" + std::to_string(slot), ""),
                  "/file" + std::to_string(10 - slot));
}

// Entries go to Search0..Search20 of the current section, newest first. A duplicate or an empty
// text changes nothing, and a 22nd distinct entry drops the oldest, text0.
TEST_F(SettingsStoreTest, HistoryIgnoresDuplicatesAndDropsTheOldestOfTwentyOne) {
    store->OpenSettings(IniPath());
    store->SelectSection("HIST");
    for (int i = 0; i < 21; ++i) store->AddHistory("Search", "text" + std::to_string(i));
    store->AddHistory("Search", "text5");  // already there: nothing moves
    store->AddHistory("Search", "");
    EXPECT_EQ(store->GetSetting("Search0"), "text20");
    EXPECT_EQ(store->GetSetting("Search20"), "text0");
    store->AddHistory("Search", "newest");
    const std::vector<std::string> history = store->LoadHistory("Search");
    ASSERT_EQ(history.size(), 21u);
    EXPECT_EQ(history.front(), "newest");
    EXPECT_EQ(history.back(), "text1");
}

// Only slots 0 to 20 are read, so H21 is ignored, and the empty H1 is skipped rather than
// returned.
TEST_F(SettingsStoreTest, LoadHistorySkipsEmptyValues) {
    WriteFileBytes(IniPath(), "[STANDARD]\r\nH0=a\r\nH1=\r\nH2=c\r\nH21=beyond\r\n");
    store->OpenSettings(IniPath());
    EXPECT_EQ(store->LoadHistory("H"), (std::vector<std::string>{"a", "c"}));
}

// A file without a byte-order mark is decoded into UTF-8 text in memory and encoded back to single
// bytes on save. Both old and new values come out in that single-byte form.
TEST_F(SettingsStoreTest, Windows1252FileIsReadAsTextAndWrittenBackAsBytes) {
    WriteFileBytes(IniPath(), "[STANDARD]\r\nFirma_Navn=Bl\xE5\x62\xE6r AS\r\n");
    store->OpenSettings(IniPath());
    EXPECT_EQ(store->GetSetting("Firma_Navn"), "Blåbær AS");
    store->PutSetting("Sted", "Tromsø");
    ASSERT_TRUE(store->UpdateFile());
    const std::string bytes = ReadFileBytes(IniPath());
    EXPECT_NE(bytes.find("Firma_Navn=Bl\xE5\x62\xE6r AS\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Sted=Troms\xF8\r\n"), std::string::npos);
}

// Names match over the letters of the file's code page, and a write in other capitals
// replaces the value under the name as the file spells it.
TEST_F(SettingsStoreTest, NamesWithWindows1252LettersIgnoreCase) {
    // The lookup uses upper-case UTF-8 names against lower-case letters in the file. After the
    // write, the value is replaced under the file's own spelling, and the caller's capitals never
    // reach the file.
    WriteFileBytes(IniPath(), "[L\xF8nn]\r\nArbeid_Sykel\xF8nnskonto=4000\r\n");
    store->OpenSettings(IniPath());
    EXPECT_EQ(store->ReadString("L\u00D8NN", "ARBEID_SYKEL\u00D8NNSKONTO", ""), "4000");
    store->WriteString("L\u00D8NN", "ARBEID_SYKEL\u00D8NNSKONTO", "4100");
    ASSERT_TRUE(store->UpdateFile());
    const std::string bytes = ReadFileBytes(IniPath());
    EXPECT_NE(bytes.find("[L\xF8nn]\r\nArbeid_Sykel\xF8nnskonto=4100\r\n\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("\xD8NN"), std::string::npos);
}

// A file read with a UTF-16LE byte-order mark is saved again in that encoding.
TEST_F(SettingsStoreTest, AFileWithAByteOrderMarkKeepsItsEncoding) {
    WriteFileBytes(IniPath(),
                   EncodeFile("[STANDARD]\r\nSted=Tromsø\r\n", FileEncoding::Utf16LeBom));
    store->OpenSettings(IniPath());
    EXPECT_EQ(store->GetSetting("Sted"), "Tromsø");
    store->PutSetting("Ny", "Ålesund");
    ASSERT_TRUE(store->UpdateFile());
    const std::string bytes = ReadFileBytes(IniPath());
    ASSERT_EQ(DetectEncoding(bytes), FileEncoding::Utf16LeBom);
    EXPECT_NE(DecodeFile(bytes, FileEncoding::Utf16LeBom).find("Ny=Ålesund\r\n"),
              std::string::npos);
}

// The change stays in memory, and every save fails, but the read-only state is logged only once.
TEST_F(SettingsStoreTest, AReadOnlyFileIsNeverWrittenAndReportedOnce) {
    WriteFileBytes(IniPath(), "[STANDARD]\r\nk=v\r\n");
    ::chmod(IniPath().c_str(), 0444);
    store->OpenSettings(IniPath());
    const std::string before = ReadFileBytes(IniPath());
    store->PutSetting("k", "changed");
    EXPECT_TRUE(store->IsReadOnly());
    EXPECT_FALSE(store->UpdateFile());
    EXPECT_FALSE(store->UpdateFile());
    EXPECT_EQ(ReadFileBytes(IniPath()), "[STANDARD]\r\nk=v\r\n");
    EXPECT_EQ(store->GetSetting("k"), "changed");
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("FEIL: ")) << logLines[0];
}

// The folder in the path is a regular file, so the write must fail. The value stays in memory;
// quiet=true suppresses the second line.
TEST_F(SettingsStoreTest, AFailedFlushKeepsMemoryAndReports) {
    WriteFileBytes(dir.path() / "not-a-folder", "x");
    store->OpenSettings(dir.folder() + "not-a-folder/solbrekk.ini");
    store->PutSetting("k", "v");
    EXPECT_FALSE(store->UpdateFile());
    EXPECT_EQ(store->GetSetting("k"), "v");
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("FEIL: kan ikke skrive innstillingsfilen ")) << logLines[0];
    EXPECT_FALSE(store->UpdateFile(/*quiet=*/true));
    EXPECT_EQ(logLines.size(), 1u);
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverOverwritten) {
    // A directory at the settings path exists but cannot be read. The store then refuses every
    // save so the path is not replaced.
    fs::create_directory(IniPath());  // exists, but cannot be read as a file
    store->OpenSettings(IniPath());
    ASSERT_FALSE(logLines.empty());
    EXPECT_TRUE(logLines[0].starts_with("FEIL: kan ikke lese innstillingsfilen ")) << logLines[0];
    EXPECT_FALSE(store->UpdateFile());
    EXPECT_TRUE(fs::is_directory(IniPath()));
}

// The file is replaced whole: its 0640 mode is kept, and no temporary file is left beside it.
TEST_F(SettingsStoreTest, FlushReplacesTheFileWholeAndLeavesNothingBeside) {
    WriteFileBytes(IniPath(), "[STANDARD]\r\nk=v\r\n");
    ::chmod(IniPath().c_str(), 0640);
    store->OpenSettings(IniPath());
    ASSERT_TRUE(store->UpdateFile());
    struct stat info {};
    ASSERT_EQ(::stat(IniPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"solbrekk.ini"});
}

// The link itself stays a link while the file it points at receives the new contents.
TEST_F(SettingsStoreTest, FlushWritesThroughASymbolicLink) {
    fs::create_directory(dir.path() / "shared");
    WriteFileBytes(dir.path() / "shared/solbrekk.ini", "[STANDARD]\r\n");
    fs::create_symlink(dir.path() / "shared/solbrekk.ini", IniPath());
    store->OpenSettings(IniPath());
    store->PutSetting("k", "through the link");
    ASSERT_TRUE(store->UpdateFile());
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_NE(ReadFileBytes(dir.path() / "shared/solbrekk.ini").find("k=through the link"),
              std::string::npos);
}

// The old file is flushed before the switch, which is why "Before=1" is found in it. The new file
// is created in the same folder and seeded, so firstRuns reaches 2.
TEST_F(SettingsStoreTest, SwitchSettingsFileFlushesAndOpensTheFileInTheSameFolder) {
    store->OpenSettings(IniPath());
    store->PutSetting("Before", "1");
    store->SwitchSettingsFile("localhost.ini");
    EXPECT_EQ(store->SettingsFile(), dir.folder() + "localhost.ini");
    EXPECT_EQ(store->SettingsFolder(), dir.folder());
    EXPECT_EQ(store->GetSetting("Before"), "");
    EXPECT_NE(ReadFileBytes(IniPath()).find("Before=1\r\n"), std::string::npos);
    EXPECT_EQ(firstRuns, 2);  // the new file is seeded too
}

// A new key goes to the end of its existing section, under the file's spelling of the section,
// FIRMA_SQL. A new section goes to the end of the file, spelled as the caller gave it.
TEST_F(SettingsStoreTest, NewKeysGoToTheEndOfTheirSectionAndNewSectionsToTheEnd) {
    WriteFileBytes(IniPath(), "[INI_SELF]\r\n[STANDARD]\r\nA=1\r\n[FIRMA_SQL]\r\nUsername=u\r\n");
    store->OpenSettings(IniPath());
    store->WriteString("firma_sql", "Password", "zbdf2");
    store->WriteString("Pop3", "Server", "mail");
    ASSERT_TRUE(store->UpdateFile());
    const std::string bytes = ReadFileBytes(IniPath());
    EXPECT_NE(
        bytes.find(
            "[FIRMA_SQL]\r\nUsername=u\r\nPassword=zbdf2\r\n\r\n[Pop3]\r\nServer=mail\r\n\r\n"),
        std::string::npos)
        << bytes;
}

}  // namespace
}  // namespace tavlesrv
