/*
 * Tests the editor's file layer with Google Test. LoadEditorFile reads a file into an EditorText,
 * finding its encoding and whether its line breaks are CR LF. SaveEditorFile writes an EditorText
 * back, while EncodeEditorText and DecodeEditorText do the same conversion in memory.
 * EditorEncodingByName maps save names to encodings. The cases check byte-exact round trips,
 * refusals that name the failing line or file, that a failed save or load leaves the old file,
 * folder and text as they were, and that line starts found while loading equal LineStore's own.
 */
#include "ui/tools/EditorFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "ui/tools/LineStore.h"

using tavlesrv::DecodeEditorText;
using tavlesrv::EditorEncoding;
using tavlesrv::EditorEncodingByName;
using tavlesrv::EditorText;
using tavlesrv::EncodeEditorText;
using tavlesrv::LineStore;
using tavlesrv::LoadEditorFile;
using tavlesrv::SaveEditorFile;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::TempDir;
using tavlesrv::test::WriteFileBytes;

namespace {

// The 255 byte values 1 to 255 in order. NUL is left out because a NUL byte makes a load fail.
std::string AllBytesButNul() {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// Files read and written back unedited: every byte stays, and the text is what a reader sees.
TEST(EditorFileTest, AnUneditedFileKeepsEveryByte) {
    // One file per case: its bytes, the encoding and break style the load should find, and the
    // expected text.
    struct Case {
        const char* name;
        std::string bytes;
        EditorEncoding encoding;
        const char* text;  // nullptr: not checked
        // True only when the breaks are read as CR LF. Mixed breaks give false, and the text keeps
        // its CRs as read.
        bool crLf;
    };
    const Case cases[] = {
        {"UTF-8 without mark, LF", "bl\xC3\xA5\x62\xC3\xA6r\n\xC3\xB8l\n", EditorEncoding::Utf8,
         "blåbær\nøl\n", false},
        {"UTF-8 with mark, CR LF", "\xEF\xBB\xBF\xC3\x86\r\nx", EditorEncoding::Utf8Bom, "Æ\nx", true},
        {"UTF-16 LE, CR LF", std::string("\xFF\xFE\xE5\x00\r\x00\n\x00\x3D\xD8\x00\xDE", 12),
         EditorEncoding::Utf16Le, "å\n\xF0\x9F\x98\x80", true},
        {"UTF-16 BE, LF", std::string("\xFE\xFF\x00\xC6\x00\n\x00\x61", 8), EditorEncoding::Utf16Be,
         "Æ\na", false},
        {"UTF-16 LE, LF", std::string("\xFF\xFE\xF8\x00\n\x00\n\x00", 8), EditorEncoding::Utf16Le,
         "ø\n\n", false},
        {"UTF-16 BE, CR LF, a pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00\x00\r\x00\n\x00\xE5", 12),
         EditorEncoding::Utf16Be, "\xF0\x9F\x98\x80\nå", true},
        {"Windows-1252", "bl\xE5\x62\xE6r \x80\r\n", EditorEncoding::Windows1252, "blåbær €\n", true},
        {"plain ASCII", "a\nb", EditorEncoding::Windows1252, "a\nb", false},
        {"mixed line breaks", "a\r\nb\nc\r", EditorEncoding::Windows1252, "a\r\nb\nc\r", false},
        {"every Windows-1252 byte", AllBytesButNul(), EditorEncoding::Windows1252, nullptr, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Every case writes the same path over again.
        const std::string path = dir.folder() + "file.txt";
        WriteFileBytes(path, c.bytes);
        EditorText text;
        std::string error;
        ASSERT_TRUE(LoadEditorFile(path, text, error)) << c.name << ": " << error;
        EXPECT_EQ(text.encoding, c.encoding) << c.name;
        EXPECT_EQ(text.crLf, c.crLf) << c.name;
        if (c.text) {
            EXPECT_EQ(text.text, c.text) << c.name;
        }
        // Saving the unedited text must give back exactly the bytes that were loaded.
        ASSERT_TRUE(SaveEditorFile(path, text, error)) << c.name << ": " << error;
        EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.name;
    }
}

TEST(EditorFileTest, SaveNamesMapToTheirEncodings) {
    struct Case {
        const char* name;
        const char* bytes;
        std::size_t size;
    };
    const Case cases[] = {
        {"Default", "\xE5\r\n", 3},
        {"Unicode", "\xFF\xFE\xE5\x00\r\x00\n\x00", 8},
        {"BigEndianUnicode", "\xFE\xFF\x00\xE5\x00\r\x00\n", 8},
        {"UTF-8", "\xC3\xA5\r\n", 4},
        {"anything else", "\xE5\r\n", 3},
    };
    for (const Case& c : cases) {
        // A text with one break and crLf set, so every encoding writes CR LF. Names the function
        // does not map fall back to Windows1252.
        EditorText text{"å\n", EditorEncodingByName(c.name, EditorEncoding::Windows1252), true};
        std::string bytes, error;
        ASSERT_TRUE(EncodeEditorText(text, bytes, error)) << c.name << ": " << error;
        EXPECT_EQ(bytes, std::string(c.bytes, c.size)) << c.name;
    }
}

TEST(EditorFileTest, TextTheEncodingCannotHoldIsRefusedWithItsLine) {
    TempDir dir;
    // The old file shows that a refused save leaves the file untouched.
    const std::string path = dir.folder() + "old.txt";
    WriteFileBytes(path, "old\n");
    struct Case {
        EditorEncoding encoding;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {EditorEncoding::Windows1252, "ok\nåæø\nčapek\n", "Line 3 "},
        {EditorEncoding::Ascii, "ok\nå", "Line 2 "},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SaveEditorFile(path, EditorText{c.text, c.encoding, false}, error));
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
        EXPECT_EQ(ReadFileBytes(path), "old\n");
    }
}

TEST(EditorFileTest, AFailedSaveKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.folder() + "old.txt";
    WriteFileBytes(path, "old\n");
    std::string error;
    // A folder in the way of the target, and a folder that does not exist.
    std::filesystem::create_directory(dir.path() / "folder");
    // The target path is an existing folder.
    EXPECT_FALSE(SaveEditorFile(dir.folder() + "folder", EditorText{"new\n"}, error));
    EXPECT_FALSE(error.empty());
    // The folder in the way survives the failed save.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder"));
    error.clear();
    // The parent folder does not exist, and the error names the path.
    EXPECT_FALSE(SaveEditorFile(dir.folder() + "missing/new.txt", EditorText{"new\n"}, error));
    EXPECT_NE(error.find("missing/new.txt"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(path), "old\n");
    // The two entries are old.txt and the folder, so no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// A text of several megabytes is written a piece at a time: every encoding gives the same
// bytes as encoding it whole, whichever characters the pieces are cut between; a character
// Windows-1252 cannot hold far into the text is refused with its line, nothing written.
TEST(EditorFileTest, ALongTextSavedInPiecesIsTheWholeEncoding) {
    TempDir dir;
    const std::string path = dir.folder() + "long.txt";
    std::string wide;
    std::string western;
    // 2-, 3- and 4-byte characters and line breaks, in a line length that does not divide a
    // megabyte, so the pieces end at every kind of place.
    while (wide.size() < (std::size_t{3} << 20)) {
        wide += "a\xC3\xA6\xE2\x82\xAC\xF0\x9F\x98\x80\n";
        western += "a\xC3\xA6\xE2\x82\xAC\xC3\xB8\n";
    }
    const struct {
        EditorEncoding encoding;
        const std::string* text;
    } cases[] = {{EditorEncoding::Utf8, &wide},         {EditorEncoding::Utf8Bom, &wide},
                 {EditorEncoding::Utf16Le, &wide},      {EditorEncoding::Utf16Be, &wide},
                 {EditorEncoding::Windows1252, &western}};
    // Each encoding is checked with both break styles.
    for (const auto& c : cases) {
        for (bool crLf : {false, true}) {
            const EditorText text{*c.text, c.encoding, crLf};
            std::string whole;
            std::string error;
            // Encoding the whole text at once gives the reference bytes that the piecewise save
            // must match.
            ASSERT_TRUE(EncodeEditorText(text, whole, error)) << error;
            ASSERT_TRUE(SaveEditorFile(path, text, error)) << error;
            // A bare comparison keeps a failure from printing megabytes of bytes.
            EXPECT_TRUE(ReadFileBytes(path) == whole) << static_cast<int>(c.encoding) << " " << crLf;
        }
    }
    std::string refused = western;
    // Inserted 3 bytes before the end, ahead of the last line's final character and its newline.
    refused.insert(refused.size() - 3, "\xC4\x8D");  // č on the last line
    // The text ends in a newline, so the newline count is the last line's number.
    const std::size_t lines = static_cast<std::size_t>(std::count(refused.begin(), refused.end(), '\n'));
    std::string error;
    EXPECT_FALSE(SaveEditorFile(path, EditorText{refused, EditorEncoding::Windows1252}, error));
    EXPECT_EQ(error.rfind("Line " + std::to_string(lines) + " ", 0), 0u) << error;
    // The last good save was Windows-1252 with CR LF: 9 bytes of UTF-8 per line become 5
    // characters plus CR, so 6 bytes.
    EXPECT_EQ(ReadFileBytes(path).size(), western.size() / 9 * 6);  // the last good save, CR LF
}

// A full disk, made in a child whose file size limit is far below the new text: the write
// fails, and the old file and the folder are as they were.
TEST(EditorFileTest, AFullDiskKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.folder() + "old.txt";
    WriteFileBytes(path, "old\n");
    // The file size limit is set only in the child, so the parent can still check the files.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        // Far below the 100000 bytes the save tries to write.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool saved = SaveEditorFile(path, EditorText{std::string(100000, 'x')}, error);
        ::_exit(saved ? 1 : error.find("Could not save") == std::string::npos ? 2 : 0);
    }
    // Exit code 0 means the save failed with a message, 1 means it saved anyway, 2 means it failed
    // with no message.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved anyway, 2: no message";
    EXPECT_EQ(ReadFileBytes(path), "old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(EditorFileTest, BinaryAndMissingFilesAreRefusedAndTheOldTextStays) {
    TempDir dir;
    WriteFileBytes(dir.path() / "binary.bin", std::string("PK\x03\x04\x00\x00", 6));
    WriteFileBytes(dir.path() / "nul16.txt", std::string("\xFF\xFE\x61\x00\x00\x00", 6));
    // Preset so the test can see that a failed load leaves the text and encoding alone.
    EditorText text{"kept", EditorEncoding::Utf8, true};
    // The missing file has to be refused in the same way as the two bad files.
    for (const char* name : {"binary.bin", "nul16.txt", "missing.txt"}) {
        std::string error;
        EXPECT_FALSE(LoadEditorFile(dir.folder() + name, text, error)) << name;
        // Each error names the file.
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_EQ(text.text, "kept");
        EXPECT_EQ(text.encoding, EditorEncoding::Utf8);
    }
}

// The lines a load finds on its way are the ones the store would index itself; where the
// text is not the bytes as read (CR LF, another encoding) it leaves them to the store, and a
// NUL byte is still refused.
TEST(EditorFileTest, TheLinesFoundWhileLoadingAreTheStoresOwn) {
    const struct {
        const char* name;
        std::string bytes;
        bool found;
    } cases[] = {
        {"utf8", "bl\xC3\xA5\n\nb\xC3\xA6r med ein lang linje\nx", true},
        {"ascii ending in a break", "one\ntwo\nthree and four\n", true},
        {"breaks at every place of a word", "a\nbc\ndef\nghij\nklmno\npqrstu\nvwxyzæø\n\n\n", true},
        {"empty", "", true},
        {"windows-1252", "bl\xE5\nb\xE6r\n", false},
        {"cr lf", "one\r\ntwo\r\n", false},
        {"utf-8 with a mark", "\xEF\xBB\xBFone\ntwo", false},
        {"nul", std::string("text\n\0more", 10), false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.folder() + "lines.txt";
        WriteFileBytes(path, c.bytes);
        EditorText text;
        std::string error;
        // Preset to a value no load would give, so the test sees that the load replaced or cleared
        // it.
        std::vector<std::size_t> starts{99};
        const bool loaded = LoadEditorFile(path, text, error, &starts);
        // A load must still refuse a NUL byte even when asked for line starts.
        if (c.bytes.find('\0') != std::string::npos) {
            EXPECT_FALSE(loaded) << c.name;
            continue;
        }
        ASSERT_TRUE(loaded) << c.name << ": " << error;
        // Starts are found only where the text equals the bytes read, and the list is empty
        // otherwise.
        EXPECT_EQ(!starts.empty(), c.found) << c.name;
        if (starts.empty())
            continue;
        LineStore own;
        // The store indexes the loaded text itself, and each start is compared with its own.
        own.SetText(std::string(text.text));
        ASSERT_EQ(starts.size(), own.LineCount()) << c.name;
        for (std::size_t line = 0; line < starts.size(); ++line)
            EXPECT_EQ(starts[line], own.LineStart(line)) << c.name << " line " << line;
    }
}

TEST(EditorFileTest, InvalidUtf8IsWindows1252AndAnEmptyFileIsToo) {
    EditorText text;
    std::string error;
    // A single byte that is not valid UTF-8 makes the whole text Windows-1252, so even the valid
    // pair is read as two characters.
    ASSERT_TRUE(DecodeEditorText("\xC3\xA5 and \xE5", text, error));
    EXPECT_EQ(text.encoding, EditorEncoding::Windows1252);
    EXPECT_EQ(text.text, "Ã¥ and å");
    // An empty file is read as Windows-1252 too.
    ASSERT_TRUE(DecodeEditorText("", text, error));
    EXPECT_EQ(text.encoding, EditorEncoding::Windows1252);
    EXPECT_EQ(text.text, "");
}

}  // namespace
