/*
 * Tests the TextFile functions, which return an errno-style code (0 on success) and pass each
 * failure message to the callback given at construction. The fixture collects these messages in
 * m_messages, and one test checks that a TextFile built without a callback writes the message to
 * the process log instead. The other tests cover CRLF line endings on write, every kind of line
 * end on read, both encodings, and round trips.
 */
#include "base/TextFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/LogHook.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

class TextFileTest : public ::testing::Test {
protected:
    // A file whose failure messages this test collects.
    TextFile Collecting(TextEncoding encoding = TextEncoding::Windows1252) {
        // The returned TextFile holds a callback that captures this, so it must not outlive the
        // fixture.
        return TextFile(encoding,
                        [this](const std::string& message) { m_messages.push_back(message); });
    }

    TempDir m_dir;
    std::vector<std::string> m_messages;
};

TEST_F(TextFileTest, CreateFailuresReportTheCodeWithTheFixedMessage) {
    WriteFileBytes(m_dir.path() / "plain", "x");
    struct Case {
        std::string path;
        int code;
    };
    // A missing parent folder gives ENOENT, and a plain file used as a folder gives ENOTDIR.
    const Case cases[] = {
        {m_dir.folder() + "missing/new.txt", ENOENT},
        {m_dir.folder() + "plain/new.txt", ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_messages.clear();
        TextFile file = Collecting();
        EXPECT_EQ(CreateTextFile(file, c.path), c.code);
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(m_messages.size(), 1u);
        // The create message shows the bare code after two spaces, while the open message below
        // puts "FEILNR.:" before it.
        EXPECT_EQ(m_messages[0], "Feil under oppretting av ny fil: " + c.path + "  (" +
                                     std::to_string(c.code) + ")");
    }
}

TEST_F(TextFileTest, OpenTextReadOfAMissingFileReportsTheFixedMessage) {
    const std::string path = m_dir.folder() + "absent.txt";
    TextFile file = Collecting();
    EXPECT_EQ(OpenTextRead(file, path), ENOENT);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              "Feil under åpning av " + path + "  (FEILNR.: " + std::to_string(ENOENT) + ")");
}

TEST_F(TextFileTest, DefaultHandlerWritesAFeilLineToTheProcessLog) {
    const std::string logFolder = m_dir.folder();
    Log::Options options;
    // A fixed clock, folder and zero flush interval make the log line predictable and written at
    // once.
    options.clock = [] { return DateTime{2024, 3, 1, 12, 0, 0}; };
    options.logFolder = [logFolder] { return logFolder; };
    options.flushInterval = std::chrono::milliseconds(0);
    Log log(std::move(options));
    log.SetLogToFile(true);
    SetProcessLog(&log);

    const std::string path = m_dir.folder() + "absent.txt";
    TextFile file;
    EXPECT_EQ(OpenTextRead(file, path), ENOENT);
    // Cleared before log leaves scope, so the process log never points at a destroyed object.
    SetProcessLog(nullptr);

    ASSERT_TRUE(log.SaveLog());
    // The log file holds the message in the single-byte code page, with the time first and a CRLF
    // ending.
    EXPECT_EQ(ReadFileBytes(m_dir.path() / "tavlesrv.log"),
              "01.03.2024 12:00:00 FEIL: Feil under \xE5pning av " + path + "  (FEILNR.: 2)\r\n");
}

TEST_F(TextFileTest, WriteTextLineEndsLinesInCrLfInTheChosenEncoding) {
    struct Case {
        TextEncoding encoding;
        std::string bytes;
    };
    const Case cases[] = {
        {TextEncoding::Windows1252,
         "bl\xE5"
         "b\xE6r \x80\r\n\r\nslutt\r\n"},
        {TextEncoding::Utf8, "blåbær €\r\n\r\nslutt\r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = m_dir.folder() + "out.txt";
        // Old content is written first to show that CreateTextFile truncates the file.
        WriteFileBytes(path, "old content that must go away");
        TextFile file = Collecting(c.encoding);
        ASSERT_EQ(CreateTextFile(file, path), 0);
        EXPECT_EQ(WriteTextLine(file, "blåbær €"), 0);
        // An empty line is written as a bare CRLF.
        EXPECT_EQ(WriteTextLine(file, ""), 0);
        EXPECT_EQ(WriteTextLine(file, "slutt"), 0);
        EXPECT_EQ(CloseTextFile(file), 0);
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(TextFileTest, WriteOnAClosedHandleFailsWithoutAMessage) {
    TextFile file = Collecting();
    // Any nonzero code counts; no message is sent for a handle that was never opened.
    EXPECT_NE(WriteTextLine(file, "x"), 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(TextFileTest, ReadTextLineAcceptsEveryLineEnd) {
    struct Case {
        TextEncoding encoding;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // CRLF, LF and CR each end one line, and CRLF is never read as two line ends. Text after the
    // last line end is still a line, and an empty file yields no lines.
    const Case cases[] = {
        {TextEncoding::Windows1252, "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {TextEncoding::Windows1252, "\r\n\n\rx\r", {"", "", "", "x"}},
        {TextEncoding::Windows1252, "\xE6\xF8\xE5\r\n", {"æøå"}},
        {TextEncoding::Utf8, "æøå\nz\r\n", {"æøå", "z"}},
        {TextEncoding::Windows1252, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const std::string path = m_dir.folder() + "in.txt";
        WriteFileBytes(path, c.bytes);
        TextFile file = Collecting(c.encoding);
        ASSERT_EQ(OpenTextRead(file, path), 0);
        std::vector<std::string> lines;
        std::string line;
        bool atEnd = false;
        while (true) {
            // When nothing is left, ReadTextLine still returns 0 but sets atEnd, so the loop stops
            // there without pushing line.
            ASSERT_EQ(ReadTextLine(file, line, atEnd), 0);
            if (atEnd) break;
            lines.push_back(line);
            // Stops the test if atEnd were never set.
            ASSERT_LT(lines.size(), 100u);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(CloseTextFile(file), 0);
    }
}

TEST_F(TextFileTest, WrittenLinesReadBackUnchanged) {
    const std::string path = m_dir.folder() + "round.txt";
    const std::vector<std::string> written = {"Første linje", "", "Å være € 10"};
    {
        TextFile file = Collecting();
        ASSERT_EQ(CreateTextFile(file, path), 0);
        for (const std::string& text : written) ASSERT_EQ(WriteTextLine(file, text), 0);
        ASSERT_EQ(CloseTextFile(file), 0);
    }
    TextFile file = Collecting();
    ASSERT_EQ(OpenTextRead(file, path), 0);
    std::vector<std::string> read;
    std::string line;
    bool atEnd = false;
    while (ReadTextLine(file, line, atEnd) == 0 && !atEnd && read.size() < 10) read.push_back(line);
    EXPECT_EQ(read, written);
}

}  // namespace
}  // namespace tavlesrv

namespace tavlesrv {
namespace {

TEST(TextFileFolder, OpeningAFolderForReadingFailsWithItsMessage) {
    test::TempDir dir;
    std::vector<std::string> messages;
    TextFile file(TextEncoding::Windows1252,
                  [&](const std::string& message) { messages.push_back(message); });
    // Opening a folder must fail with EISDIR, leave the file closed and report the same message as
    // a failed open.
    const int code = OpenTextRead(file, dir.path().string());
    EXPECT_EQ(code, EISDIR);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Feil under åpning av " + dir.path().string() +
                               "  (FEILNR.: " + std::to_string(EISDIR) + ")");
}

}  // namespace
}  // namespace tavlesrv
