/*
 * Checks Log, which stamps each line with a clock time, keeps the lines pending and writes them to
 * <log folder>/<program>.log on SaveLog, on Finish, after a flush interval, or once enough lines
 * are waiting. The LogTest fixture builds the options from a fixed clock, a folder callback that
 * counts its calls, and an interval. Most tests read the file bytes back after saving. Failure
 * paths are made by pointing the folder through a regular file, and a forked child with a file
 * size limit stands in for a full disk. Logging starts off; SetLogToFile(true) turns it on.
 */
#include "base/Log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/LogHook.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

constexpr DateTime kNow{2024, 2, 29, 7, 8, 9};
const std::string kStamp = "29.02.2024 07:08:09";

// Splits only on CR LF. A final CR LF adds no empty last element because the loop stops once pos
// reaches the end, so "a\r\nb\r\n" gives {"a", "b"}; a lone LF stays inside its line.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(pos));
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

class LogTest : public ::testing::Test {
protected:
    // m_dir is declared before m_logFolder, so it already exists when this initializer reads its
    // folder; the log folder is created up front so the normal tests write into a folder that is
    // already there.
    LogTest() : m_logFolder(m_dir.folder() + "log/") { fs::create_directories(m_logFolder); }

    Log::Options MakeOptions(
        std::chrono::milliseconds flushInterval = std::chrono::milliseconds(0)) {
        Log::Options options;
        options.clock = [] { return kNow; };
        // The lambda reads m_logFolder each time it is called, so tests that change m_logFolder
        // before building the Log redirect it. The counter is atomic because the callback may be
        // called from the background writer.
        options.logFolder = [this] {
            ++m_folderAsked;
            return m_logFolder;
        };
        options.programFileName = "tavlesrv";
        options.flushInterval = flushInterval;
        return options;
    }

    std::string LogPath() const { return m_logFolder + "tavlesrv.log"; }
    std::string FileBytes() const { return ReadFileBytes(LogPath()); }

    TempDir m_dir;
    std::string m_logFolder;
    std::atomic<int> m_folderAsked{0};
};

// While logging is off, LogLine gives -1 and keeps nothing, and neither the start trace nor Finish
// touches the file.
TEST_F(LogTest, LogLineWhileOffReturnsMinusOneAndLeavesTheFileAsItWas) {
    // LF-only content would be rewritten to CR LF by any save, so this shows no save happened.
    const std::string old = "old line\nsecond\n";
    WriteFileBytes(LogPath(), old);
    {
        Log log(MakeOptions());
        EXPECT_EQ(log.LogLine("ignored"), -1);
        EXPECT_EQ(log.PendingLines(), 0u);
        log.MarkStartTrace("hs_basic_START");
        log.Finish();
    }
    EXPECT_EQ(FileBytes(), old);
}

// The start trace collects each marked name with its stamp; Finish writes it as one last stamped
// line after the logged lines, below the content that was already there.
TEST_F(LogTest, RunAppendsStampedLinesAndStartTraceAfterThePreviousContent) {
    WriteFileBytes(LogPath(), "01.01.2024 10:00:00 earlier\r\n");
    Log log(MakeOptions());
    log.SetLogToFile(true);
    log.MarkStartTrace("hs_basic_START");
    log.MarkStartTrace("hs_basic_STOP");
    log.MarkStartTrace("hs_reg_Start");
    log.MarkStartTrace("hs_reg_Stop");
    EXPECT_EQ(log.LogLine("START: /opt/kvern/tavlesrv"), 0);
    EXPECT_EQ(log.LogLine("second"), 0);
    log.Finish();

    const std::string trace = "LOGSTRING:  hs_basic_START: " + kStamp +
                              " hs_basic_STOP: " + kStamp + " hs_reg_Start: " + kStamp +
                              " hs_reg_Stop: " + kStamp;
    EXPECT_EQ(log.StartTrace(), trace);
    EXPECT_EQ(FileBytes(), "01.01.2024 10:00:00 earlier\r\n" + kStamp +
                               " START: /opt/kvern/tavlesrv\r\n" + kStamp + " second\r\n" + kStamp +
                               " " + trace + "\r\n");
}

// ClearLog writes the file at once and drops both the old content and the still-pending "before
// the clear"; lines logged afterwards are appended below the clear line.
TEST_F(LogTest, ClearLogLeavesOneLineThenTheLaterLines) {
    WriteFileBytes(LogPath(), "old 1\r\nold 2\r\n");
    Log log(MakeOptions());
    log.SetLogToFile(true);
    log.LogLine("before the clear");
    log.ClearLog();
    // The clear line is in the file at once, in Windows-1252 (Ø = 0xD8).
    const std::string clearLine = kStamp + " LOGGFIL T\xD8MT (TextFile.ClearLog).\r\n";
    EXPECT_EQ(FileBytes(), clearLine);

    log.LogLine("after");
    ASSERT_TRUE(log.SaveLog());
    EXPECT_EQ(FileBytes(), clearLine + kStamp + " after\r\n");
}

TEST_F(LogTest, ClearLogWritesTheFileEvenWhileLoggingIsOff) {
    WriteFileBytes(LogPath(), "old\r\n");
    Log log(MakeOptions());
    log.ClearLog();
    EXPECT_EQ(FileBytes(), kStamp + " LOGGFIL T\xD8MT (TextFile.ClearLog).\r\n");
}

// Two name lookups and two saves still ask the folder callback only once, so the name is worked
// out once and kept.
TEST_F(LogTest, LogFileNameIsFoundOnceAndKept) {
    Log log(MakeOptions());
    EXPECT_EQ(log.LogFileName(), LogPath());
    EXPECT_EQ(log.LogFileName(), LogPath());
    log.SetLogToFile(true);
    log.LogLine("x");
    log.SaveLog();
    log.SaveLog();
    EXPECT_EQ(m_folderAsked.load(), 1);
}

// A program name with an extension has it replaced: "tavlesrv.exe" gives "tavlesrv.log", not
// "tavlesrv.exe.log".
TEST_F(LogTest, ProgramFileNameGetsTheLogExtension) {
    Log::Options options = MakeOptions();
    options.programFileName = "tavlesrv.exe";
    Log log(std::move(options));
    EXPECT_EQ(log.LogFileName(), m_logFolder + "tavlesrv.log");
}

// With a 20 ms interval the background writer saves the line without any SaveLog; the 30 s wait
// only bounds slow machines.
TEST_F(LogTest, FileIsKeptCurrentWithoutSaveLog) {
    Log log(MakeOptions(std::chrono::milliseconds(20)));
    log.SetLogToFile(true);
    log.LogLine("live");
    const std::string expected = kStamp + " live\r\n";
    test::WaitUntil([&] { return FileBytes() == expected; }, std::chrono::seconds(30));
    ASSERT_EQ(FileBytes(), expected);

    // What was already appended is not written a second time at the end.
    log.Finish();
    // Finish adds only its trace line, here empty because nothing was marked, and does not write
    // "live" again.
    EXPECT_EQ(FileBytes(), expected + kStamp + " LOGSTRING: \r\n");
}

// eagerFlushLines = 4 makes the fourth pending line wake the writer, although its hour-long
// interval has not passed.
TEST_F(LogTest, ManyWaitingLinesWakeTheWriterBeforeItsInterval) {
    // An interval no test run reaches: only the line count can bring the lines out.
    Log::Options options = MakeOptions(std::chrono::hours(1));
    options.eagerFlushLines = 4;
    Log log(std::move(options));
    log.SetLogToFile(true);
    for (const char* text : {"a", "b", "c", "d"}) log.LogLine(text);
    const std::string expected =
        kStamp + " a\r\n" + kStamp + " b\r\n" + kStamp + " c\r\n" + kStamp + " d\r\n";
    test::WaitUntil([&] { return FileBytes() == expected; }, std::chrono::seconds(30));
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(LogTest, OldContentIsBroughtToCrLfOnSave) {
    struct Case {
        const char* old;
        const char* canonical;
    };
    // LF, lone CR and a missing final line end all become CR LF in the existing content, blank
    // lines are kept, and an empty file stays empty before the new line.
    const Case cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},     {"a\r\nb", "a\r\nb\r\n"},     {"a\rb\r\n", "a\r\nb\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"}, {"a\r\nb\r\n", "a\r\nb\r\n"}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.old)));
        WriteFileBytes(LogPath(), c.old);
        Log log(MakeOptions());
        log.SetLogToFile(true);
        log.LogLine("new");
        ASSERT_TRUE(log.SaveLog());
        EXPECT_EQ(FileBytes(), std::string(c.canonical) + kStamp + " new\r\n");
    }
}

// Each failed save keeps its lines pending, so two failures leave both lines waiting; the first
// save that works writes them once, in order.
TEST_F(LogTest, UnwritableFileKeepsTheLinesForALaterSave) {
    // The log folder's path runs through a regular file, so nothing below it can be made.
    const std::string blocker = m_dir.folder() + "blocker";
    WriteFileBytes(blocker, "not a folder");
    m_logFolder = blocker + "/";

    Log log(MakeOptions());
    log.SetLogToFile(true);
    log.LogLine("one");
    EXPECT_FALSE(log.SaveLog());
    log.LogLine("two");
    EXPECT_FALSE(log.SaveLog());
    EXPECT_EQ(log.PendingLines(), 2u);

    // Once the folder can be used, the kept lines arrive in order, once.
    fs::remove(blocker);
    fs::create_directory(blocker);
    ASSERT_TRUE(log.SaveLog());
    EXPECT_EQ(log.PendingLines(), 0u);
    EXPECT_EQ(ReadFileBytes(blocker + "/tavlesrv.log"), kStamp + " one\r\n" + kStamp + " two\r\n");
}

// umask is set to 0 so a 0600 result comes from the Log itself. A new file is made owner-only; an
// existing file keeps its mode when lines are appended, when it is cleared, and when it is
// rewritten to change LF to CR LF.
TEST_F(LogTest, NewLogFileIsTheOwnersAloneAndAnExistingOneKeepsItsMode) {
    const mode_t previous = ::umask(0);  // the mode must not depend on a careful umask
    struct Case {
        const char* name;
        const char* before;  // null: no file yet
        unsigned beforeMode;
        bool clear;  // ClearLog replaces the file; lines are otherwise appended
        unsigned after;
    };
    const Case cases[] = {
        {"new file, lines appended", nullptr, 0, false, 0600},
        {"new file, cleared", nullptr, 0, true, 0600},
        {"existing file, lines appended", "old\r\n", 0644, false, 0644},
        {"existing file, cleared", "old\r\n", 0640, true, 0640},
        {"existing file with LF ends, rewritten", "old\n", 0644, false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(LogPath());
        if (c.before != nullptr) {
            WriteFileBytes(LogPath(), c.before);
            ::chmod(LogPath().c_str(), c.beforeMode);
        }
        Log log(MakeOptions());
        log.SetLogToFile(true);
        if (c.clear) log.ClearLog();
        log.LogLine("line");
        ASSERT_TRUE(log.SaveLog());
        struct stat info {};
        ASSERT_EQ(::stat(LogPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.after);
        EXPECT_TRUE(FileBytes().ends_with(kStamp + " line\r\n"));
    }
    ::umask(previous);
}

// maxPendingLines = 3 keeps the newest three: l4 and l5 push out l1 and l2, and after the failed
// save l6 pushes out l3. The first written line is a FEIL note carrying the drop count of 3,
// followed by l4, l5 and l6.
TEST_F(LogTest, PendingCapDropsTheOldestAndTheNextWriteSaysSo) {
    const std::string blocker = m_dir.folder() + "blocker";
    WriteFileBytes(blocker, "not a folder");
    m_logFolder = blocker + "/";

    Log::Options options = MakeOptions();
    options.maxPendingLines = 3;
    Log log(std::move(options));
    log.SetLogToFile(true);
    for (const char* text : {"l1", "l2", "l3", "l4", "l5"}) log.LogLine(text);
    EXPECT_EQ(log.PendingLines(), 3u);
    EXPECT_FALSE(log.SaveLog());
    log.LogLine("l6");
    EXPECT_EQ(log.PendingLines(), 3u);

    fs::remove(blocker);
    fs::create_directory(blocker);
    ASSERT_TRUE(log.SaveLog());
    const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(blocker + "/tavlesrv.log"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind(kStamp + " FEIL: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" 3 "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], kStamp + " l4");
    EXPECT_EQ(lines[2], kStamp + " l5");
    EXPECT_EQ(lines[3], kStamp + " l6");
}

// The UTF-8 text is written as Windows-1252: å 0xE5, æ 0xE6, ø 0xF8, Æ 0xC6, Ø 0xD8, Å 0xC5 and €
// 0x80.
TEST_F(LogTest, TextIsWrittenInWindows1252) {
    Log log(MakeOptions());
    log.SetLogToFile(true);
    log.LogLine("blåbærsyltetøy ÆØÅ €");
    ASSERT_TRUE(log.SaveLog());
    EXPECT_EQ(FileBytes(), kStamp +
                               " bl\xE5"
                               "b\xE6rsyltet\xF8y \xC6\xD8\xC5 \x80\r\n");
}

// 8 threads with 500 lines each give 4000 lines. The jthreads join when the inner block ends, so
// every LogLine has returned before the final SaveLog. The file must then hold exactly 4000
// distinct lines, ending in CR LF, with none torn or repeated despite the writer running
// meanwhile.
TEST_F(LogTest, ConcurrentLinesAreAllWrittenOnce) {
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 500;
    // A short interval lets the background writer run while the threads log.
    Log log(MakeOptions(std::chrono::milliseconds(1)));
    log.SetLogToFile(true);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kLinesEach; ++i) {
                    std::string text = "t";
                    text.append(std::to_string(t)).append("-").append(std::to_string(i));
                    log.LogLine(text);
                }
            });
    }
    ASSERT_TRUE(log.SaveLog());

    const std::string bytes = FileBytes();
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const std::vector<std::string> lines = SplitCrLf(bytes);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach));
    const std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(distinct.size(), lines.size());
    EXPECT_TRUE(distinct.count(kStamp + " t7-499"));
    EXPECT_TRUE(distinct.count(kStamp + " t0-0"));
}

// The free LogLine and ProcessLogSink forward to whichever Log SetProcessLog registered; with none
// registered LogLine gives -1. The hook is cleared before the log is destroyed.
TEST_F(LogTest, HookDropsLinesWithoutAProcessLogAndForwardsWithOne) {
    SetProcessLog(nullptr);
    EXPECT_EQ(LogLine("nobody listens"), -1);

    Log log(MakeOptions());
    log.SetLogToFile(true);
    SetProcessLog(&log);
    EXPECT_EQ(LogLine("through the hook"), 0);
    ProcessLogSink()("through the sink");
    SetProcessLog(nullptr);
    EXPECT_EQ(LogLine("after"), -1);

    ASSERT_TRUE(log.SaveLog());
    EXPECT_EQ(FileBytes(), kStamp + " through the hook\r\n" + kStamp + " through the sink\r\n");
}

// Each stamped line "29.02.2024 07:08:09 xxxxxxxxxx" is 32 bytes with its CR LF.
TEST_F(LogTest, FileThatWouldPassTheRotationSizeMovesAsideAndTheNewOneSaysSo) {
    // Each stamped line is 32 bytes and rotateBytes is 100. 60 + 32 = 92 stays, and 68 + 32 = 100
    // is still appended. 90 + 32 = 122 would pass, so the old file moves to .log.1 and the new one
    // starts with the rotation note. In the three-save case the second save (92 + 32) moves old60
    // plus a aside; the third passes again, so the note plus b replaces it as .1.
    const std::string rotated = LogPath() + ".1";
    const std::string rotationLine =
        kStamp + " LOGGFIL ROTERT: loggfilen passerte 100 byte; de eldre linjene er i "
                 "tavlesrv.log.1.\r\n";
    struct Case {
        const char* name;
        std::string before;     // the log file at start
        const char* lines[3];   // logged and saved one by one
        std::string after;      // the log file afterwards
        std::string afterOld;   // tavlesrv.log.1 afterwards ("-" for none)
    };
    const std::string old60 = std::string(58, 'o') + "\r\n";
    const std::string old90 = std::string(88, 'o') + "\r\n";
    const Case cases[] = {
        {"stays below: appended as always", old60, {"aaaaaaaaaa", nullptr, nullptr},
         old60 + kStamp + " aaaaaaaaaa\r\n", "-"},
        {"exactly at the size: still appended", std::string(66, 'o') + "\r\n",
         {"aaaaaaaaaa", nullptr, nullptr},
         std::string(66, 'o') + "\r\n" + kStamp + " aaaaaaaaaa\r\n", "-"},
        {"would pass: old file aside, new file starts with the note", old90,
         {"aaaaaaaaaa", nullptr, nullptr}, rotationLine + kStamp + " aaaaaaaaaa\r\n", old90},
        {"passes twice: the older copy is replaced", old60,
         {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"},
         rotationLine + kStamp + " cccccccccc\r\n",
         rotationLine + kStamp + " bbbbbbbbbb\r\n"},
        // LF line ends would otherwise be rewritten; the moved file keeps its bytes.
        {"old content with LF ends moves as it is", std::string(90, 'o') + "\n",
         {"aaaaaaaaaa", nullptr, nullptr}, rotationLine + kStamp + " aaaaaaaaaa\r\n",
         std::string(90, 'o') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(rotated);
        // .1 is seeded on each pass so a case that does not rotate can be told apart: "-" expects
        // this seed to remain.
        WriteFileBytes(rotated, "an older copy\r\n");
        WriteFileBytes(LogPath(), c.before);
        Log::Options options = MakeOptions();
        options.rotateBytes = 100;
        Log log(std::move(options));
        log.SetLogToFile(true);
        for (const char* line : c.lines) {
            if (line == nullptr) break;
            log.LogLine(line);
            ASSERT_TRUE(log.SaveLog());
        }
        EXPECT_EQ(FileBytes(), c.after);
        EXPECT_EQ(ReadFileBytes(rotated), c.afterOld == "-" ? "an older copy\r\n" : c.afterOld);
    }
}

// 98 'o' plus CR LF is exactly 100 bytes, so the next line passes the size and rotates; the new
// file still gets 0640, the mode of the file it replaced.
TEST_F(LogTest, RotationKeepsTheModeAndAClearedLogIsNotMovedAside) {
    const mode_t previous = ::umask(0);
    WriteFileBytes(LogPath(), std::string(98, 'o') + "\r\n");
    ::chmod(LogPath().c_str(), 0640);
    Log::Options options = MakeOptions();
    options.rotateBytes = 100;
    {
        Log log(std::move(options));
        log.SetLogToFile(true);
        log.LogLine("line");
        ASSERT_TRUE(log.SaveLog());
        struct stat info {};
        ASSERT_EQ(::stat(LogPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);

        // A clear replaces the file whatever its size.
        fs::remove(LogPath() + ".1");
        WriteFileBytes(LogPath(), std::string(200, 'o') + "\r\n");
        // ClearLog replaces the 202-byte file without moving it aside, so no .1 appears.
        log.ClearLog();
        EXPECT_FALSE(fs::exists(LogPath() + ".1"));
        EXPECT_EQ(FileBytes(), kStamp + " LOGGFIL T\xD8MT (TextFile.ClearLog).\r\n");
    }
    ::umask(previous);
}

}  // namespace
}  // namespace tavlesrv

namespace tavlesrv {
namespace {

TEST_F(LogTest, RotationKeepsTheLastFiveFiles) {
    Log::Options options = MakeOptions();
    options.rotateBytes = 100;
    Log log(std::move(options));
    log.SetLogToFile(true);
    // Every save passes the size: each line ends up in a file of its own.
    for (int i = 1; i <= 8; ++i) {
        log.LogLine("line " + std::to_string(i) + std::string(60, '.'));
        ASSERT_TRUE(log.SaveLog());
    }
    const auto lastLine = [](const std::string& bytes) {
        const std::vector<std::string> lines = SplitCrLf(bytes);
        return lines.empty() ? std::string() : lines.back().substr(kStamp.size() + 1, 6);
    };
    EXPECT_EQ(lastLine(FileBytes()), "line 8");
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(lastLine(ReadFileBytes(LogPath() + "." + std::to_string(n))),
                  "line " + std::to_string(8 - n))
            << n;
    EXPECT_FALSE(fs::exists(LogPath() + ".6"));
}

// Three failed saves bring one trouble report, which holds the path and the system's error text;
// the first save that works brings one more, and a second good save brings none.
TEST_F(LogTest, AnUnwritableLogIsToldOnceAndOnceMoreWhenItWorksAgain) {
    const std::string blocker = m_dir.folder() + "blocker";
    WriteFileBytes(blocker, "not a folder");
    m_logFolder = blocker + "/";
    Log log(MakeOptions());
    std::vector<std::string> told;
    log.SetTroubleReport([&](const std::string& text) { told.push_back(text); });
    log.SetLogToFile(true);
    for (int i = 0; i < 3; ++i) {
        log.LogLine("line");
        EXPECT_FALSE(log.SaveLog());
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].starts_with("FEIL: loggfilen " + blocker +
                                    "/tavlesrv.log kan ikkje "
                                    "skrivast (Not a directory)"))
        << told[0];
    fs::remove(blocker);
    fs::create_directory(blocker);
    ASSERT_TRUE(log.SaveLog());
    ASSERT_TRUE(log.SaveLog());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], "Loggfilen " + blocker + "/tavlesrv.log kan skrivast igjen");
}

// A disk with too little room, made with a file size limit in a child process: the write
// that fails part-way leaves no torn line, and the retry writes no line twice.
TEST_F(LogTest, AWriteThatFailsPartWayLeavesNoTornOrDoubledLine) {
    // The child sets a 1000-byte file size limit with SIGXFSZ ignored, so writes past the limit
    // fail with EFBIG instead of killing it. Each stamped line is 31 bytes, so saves every 7th
    // line start failing part-way. The child reports through _exit, so none of its exit handlers
    // run: 0 only if the last save worked, some save failed and exactly two reports came.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        rlimit limit{1000, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        Log log(MakeOptions());
        int reports = 0;
        log.SetTroubleReport([&](const std::string&) { ++reports; });
        log.SetLogToFile(true);
        int failed = 0;
        for (int i = 0; i < 70; ++i) {
            log.LogLine("line " + std::to_string(1000 + i));
            if (i % 7 == 6 && !log.SaveLog()) ++failed;
        }
        limit.rlim_cur = RLIM_INFINITY;  // room again
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        const bool saved = log.SaveLog();
        ::_exit(saved && failed > 0 && reports == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "1: not saved, no failure, or not told twice";
    // Afterwards the file holds all 70 lines in order, each once, with a final CR LF, so neither a
    // cut line nor a line written twice is left behind.
    const std::string bytes = FileBytes();
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    std::vector<std::string> expected;
    for (int i = 0; i < 70; ++i) expected.push_back(kStamp + " line " + std::to_string(1000 + i));
    EXPECT_EQ(SplitCrLf(bytes), expected);
}

}  // namespace
}  // namespace tavlesrv
