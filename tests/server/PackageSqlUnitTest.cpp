/*
 * Checks what PackageSqlUnit writes to the log and the settings, using a settings-store fixture
 * and a Log that writes into the fixture's temporary folder. Each test builds the unit from the
 * store, a program path and a lambda that returns a fixed clock value, then calls Finish and
 * compares the log lines with the expected ones. Whether the bookkeeping line appears depends on
 * the clock's hour against the configured end of the working day, and on the program path.
 */
#include "server/PackageSqlUnit.h"

#include "base/Log.h"
#include "base/LogHook.h"
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

class PackageSqlUnitTest : public test::SettingsStoreFixture {
protected:
    // Settings are opened before the log is made, and the log is installed as the process log so
    // the unit's messages reach a file the test can read.
    void SetUp() override {
        store->OpenSettings(IniPath());
        Log::Options options;
        options.flushInterval = std::chrono::milliseconds(0);
        options.logFolder = [this] { return dir.folder(); };
        log = std::make_unique<Log>(options);
        log->SetLogToFile(true);
        // The process log holds a raw pointer to the fixture's Log, so TearDown must clear it
        // before the unique_ptr destroys the Log.
        SetProcessLog(log.get());
    }
    void TearDown() override { SetProcessLog(nullptr); }

    // SaveLog pushes pending lines to tavlesrv.log first. Each CRLF-separated line then loses its
    // 20-character timestamp prefix (19 characters plus one space), so the tests can compare the
    // text only.
    std::vector<std::string> LogTexts() {
        log->SaveLog();
        std::vector<std::string> texts;
        for (const std::string& line : test::SplitCrLf(test::ReadFileBytes(dir.folder() + "tavlesrv.log")))
            texts.push_back(line.substr(20));  // after "dd.mm.yyyy HH:MM:SS "
        return texts;
    }

    std::unique_ptr<Log> log;
};

// At 10:00, with the day set to end at 16:30, only the connect line is logged, and the host stays
// empty.
TEST_F(PackageSqlUnitTest, StartsWithItsLineAndEndsQuietlyDuringTheDay) {
    DateTime clock{2026, 3, 2, 10, 0, 0};
    store->PutSetting("Arbeid_ArbeidstidSlutt", "1630");
    PackageSqlUnit unit(*store, "/opt/tavlesrv/tavlesrv", [&] { return clock; });
    unit.Finish();
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"iConnect: Klargjer tilkopling til SQL-tenar"});
    EXPECT_EQ(unit.PackageSqlHost(), "");
}

// At 17:00, with no end-of-day setting, the time is past the default end, so the statement line
// follows the connect line.
TEST_F(PackageSqlUnitTest, AfterTheWorkingDayTheBookkeepingStatementReachesTheLog) {
    DateTime clock{2026, 3, 2, 17, 0, 0};
    PackageSqlUnit unit(*store, "/opt/tavlesrv/tavlesrv", [&] { return clock; });
    unit.Finish();
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"iConnect: Klargjer tilkopling til SQL-tenar",
                                                    "SQLERROR: iSQLCommand=Nil"}));
    // A missing end of the day is written as the usual one.
    EXPECT_EQ(store->GetSetting("Arbeid_ArbeidstidSlutt"), "16:00");
}

// At 9:00 this program path still logs the statement line, and a second Finish adds nothing.
TEST_F(PackageSqlUnitTest, ThePackagesMainProgramAlsoMarksItsUser) {
    DateTime clock{2026, 3, 2, 9, 0, 0};
    PackageSqlUnit unit(*store, "/opt/Kvern11/Kvern11", [&] { return clock; });
    unit.Finish();
    unit.Finish();  // once only
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"iConnect: Klargjer tilkopling til SQL-tenar",
                                                    "SQLERROR: iSQLCommand=Nil"}));
}

// The time is taken from a free-form setting ("kl. 15.45"), placed on the clock's own day, with
// seconds set to zero.
TEST_F(PackageSqlUnitTest, WorkdayEndIsTodayAtTheConfiguredTime) {
    DateTime clock{2026, 3, 2, 9, 0, 0};
    store->PutSetting("Arbeid_ArbeidstidSlutt", "kl. 15.45");
    PackageSqlUnit unit(*store, "x", [&] { return clock; });
    const DateTime end = unit.WorkdayEnd();
    EXPECT_EQ(FormatDateTime(end), "02.03.2026 15:45:00");
}

}  // namespace
}  // namespace tavlesrv
