/*
 * Checks FileSize against real files in a temporary folder: exact names, wildcard patterns,
 * relative paths and files larger than 32 bits. FileSize returns the size as int32_t and returns
 * -1 whenever no regular file matches, including folders, bad paths and the empty string. Each
 * test builds its files first and then walks a table of paths with their expected results. The
 * large-file test uses sparse files, so it needs no real disk space.
 */
#include "base/FileUtils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFileBytes;

TEST(FileUtilsTest, FileSizeOfRegularFiles) {
    TempDir dir;
    WriteFileBytes(dir.path() / "five.txt", "12345");
    WriteFileBytes(dir.path() / "empty.txt", "");
    fs::create_directory(dir.path() / "folder");
    WriteFileBytes(dir.path() / "not-a-folder", "x");

    struct Case {
        std::string path;
        int32_t expected;
    };
    // Each -1 case fails differently: a missing file, a folder, a path that runs through a regular
    // file, a missing parent folder and an empty path.
    const Case cases[] = {
        {dir.folder() + "five.txt", 5},
        {dir.folder() + "empty.txt", 0},
        {dir.folder() + "missing.txt", -1},
        {dir.folder() + "folder", -1},
        {dir.folder() + "not-a-folder/five.txt", -1},
        {dir.folder() + "missing/five.txt", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSize(c.path), c.expected) << c.path;
    }
}

// The working folder is process-wide, so it is put back before any check runs; both sizes are read
// while the temporary folder is current.
TEST(FileUtilsTest, FileSizeMakesRelativePathsAbsolute) {
    TempDir dir;
    WriteFileBytes(dir.path() / "rel.txt", "abc");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const int32_t size = FileSize("rel.txt");
    // A relative wildcard pattern is resolved against the working folder too: "r?l.*" matches
    // rel.txt, which holds 3 bytes.
    const int32_t wildcardSize = FileSize("r?l.*");
    fs::current_path(previous);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(wildcardSize, 3);
}

TEST(FileUtilsTest, FileSizeWithWildcards) {
    TempDir dir;
    WriteFileBytes(dir.path() / "a.log", "1");
    WriteFileBytes(dir.path() / "b.log", "22");
    WriteFileBytes(dir.path() / "data[1].txt", "333");
    fs::create_directory(dir.path() / "zz.dir");

    struct Case {
        std::string pattern;
        int32_t expected;
    };
    // "?.log" matches both a.log and b.log, and a.log comes first by name, so the result is 1.
    // "data[1].*" only matches the literal name, so "data1.*" finds nothing. "zz.*" matches only a
    // folder, which does not count.
    const Case cases[] = {
        {"b*", 2},       {"?.log", 1},      // first match by name
        {"*.txt", 3},    {"data[1].*", 3},  // brackets are plain characters
        {"data1.*", -1}, {"zz.*", -1},      // folders never match
        {"*.none", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSize(dir.folder() + c.pattern), c.expected) << c.pattern;
    }
    // A wildcard under a missing folder gives -1 rather than failing some other way.
    EXPECT_EQ(FileSize(dir.folder() + "missing/*.log"), -1);
}

TEST(FileUtilsTest, FileSizeKeepsTheLow32Bits) {
    TempDir dir;
    struct Case {
        int64_t size;
        int32_t expected;
    };
    // Only the low 32 bits are kept, read as signed: 3 GiB is 0xC0000000, which is -(1 << 30); 5
    // GiB + 7 leaves (1 << 30) + 7; 4 GiB leaves 0.
    const Case cases[] = {
        {int64_t{3} << 30, -(int32_t{1} << 30)},           // 3 GiB turns negative
        {(int64_t{5} << 30) + 7, (int32_t{1} << 30) + 7},  // 5 GiB wraps
        {int64_t{1} << 32, 0},
    };
    for (const auto& c : cases) {
        // Sparse files: no data is written.
        const fs::path file = dir.path() / "big.bin";
        // The file is emptied first on each pass, then truncate extends it without writing data;
        // where the file system refuses such sizes the test is skipped.
        WriteFileBytes(file, "");
        if (truncate(file.c_str(), c.size) != 0) GTEST_SKIP() << "no large sparse files here";
        EXPECT_EQ(FileSize(file.string()), c.expected) << c.size;
    }
}

// The environment holds only HOME, which points at the temporary folder, so both results depend on
// that folder alone.
TEST(FileUtilsTest, DesktopFolder) {
    TempDir dir;
    const std::string profile = dir.path().string();
    const Environment env([profile](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") return profile;
        return std::nullopt;
    });

    // Without a Desktop folder the Norwegian name is taken as it is, untested.
    EXPECT_EQ(DesktopFolder(env), profile + "/Skrivebord/");
    // Once a Desktop folder exists, it is chosen instead of the Norwegian name.
    fs::create_directory(dir.path() / "Desktop");
    EXPECT_EQ(DesktopFolder(env), profile + "/Desktop/");
}

}  // namespace
}  // namespace tavlesrv
