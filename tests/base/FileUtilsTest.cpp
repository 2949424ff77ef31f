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

TEST(FileUtilsTest, FileSizeMakesRelativePathsAbsolute) {
    TempDir dir;
    WriteFileBytes(dir.path() / "rel.txt", "abc");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const int32_t size = FileSize("rel.txt");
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
    const Case cases[] = {
        {"b*", 2},       {"?.log", 1},      // first match by name
        {"*.txt", 3},    {"data[1].*", 3},  // brackets are plain characters
        {"data1.*", -1}, {"zz.*", -1},      // folders never match
        {"*.none", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSize(dir.folder() + c.pattern), c.expected) << c.pattern;
    }
    EXPECT_EQ(FileSize(dir.folder() + "missing/*.log"), -1);
}

TEST(FileUtilsTest, FileSizeKeepsTheLow32Bits) {
    TempDir dir;
    struct Case {
        int64_t size;
        int32_t expected;
    };
    const Case cases[] = {
        {int64_t{3} << 30, -(int32_t{1} << 30)},           // 3 GiB turns negative
        {(int64_t{5} << 30) + 7, (int32_t{1} << 30) + 7},  // 5 GiB wraps
        {int64_t{1} << 32, 0},
    };
    for (const auto& c : cases) {
        // Sparse files: no data is written.
        const fs::path file = dir.path() / "big.bin";
        WriteFileBytes(file, "");
        if (truncate(file.c_str(), c.size) != 0) GTEST_SKIP() << "no large sparse files here";
        EXPECT_EQ(FileSize(file.string()), c.expected) << c.size;
    }
}

class ShellOpenTest : public testing::Test {
protected:
    struct Call {
        std::vector<std::string> argv;
        std::string workingFolder;
    };

    void SetUp() override {
        SetShellLauncher([this](const std::vector<std::string>& argv, const std::string& folder) {
            m_calls.push_back({argv, folder});
        });
    }
    void TearDown() override { SetShellLauncher(nullptr); }

    std::vector<Call> m_calls;
};

TEST_F(ShellOpenTest, PassesOnlyTheFileToXdgOpen) {
    TempDir dir;
    ShellOpen("/tmp/a b;rm -rf x.pdf", "/p /q", dir.folder());
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].argv, (std::vector<std::string>{"xdg-open", "/tmp/a b;rm -rf x.pdf"}));
    EXPECT_EQ(m_calls[0].workingFolder, dir.folder());
}

TEST_F(ShellOpenTest, UsesOnlyAnExistingWorkingFolder) {
    TempDir dir;
    WriteFileBytes(dir.path() / "file", "x");
    ShellOpen("doc.pdf", "", "");
    ShellOpen("doc.pdf", "", dir.folder() + "missing");
    ShellOpen("doc.pdf", "", dir.folder() + "file");
    ASSERT_EQ(m_calls.size(), 3u);
    for (const auto& call : m_calls) {
        EXPECT_EQ(call.argv, (std::vector<std::string>{"xdg-open", "doc.pdf"}));
        EXPECT_EQ(call.workingFolder, "");
    }
}

TEST_F(ShellOpenTest, OpenURLAddsTheSchemeOnlyWhenMissing) {
    struct Case {
        const char* address;
        const char* target;
    };
    const Case cases[] = {
        {"www.example.no", "http://www.example.no"},
        {"intranett", "http://intranett"},
        {"https://x", "https://x"},
        {"ftp://host/file", "ftp://host/file"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\server", "http://\\server"},
    };
    for (const auto& c : cases) {
        m_calls.clear();
        OpenURL(c.address);
        ASSERT_EQ(m_calls.size(), 1u) << c.address;
        EXPECT_EQ(m_calls[0].argv, (std::vector<std::string>{"xdg-open", c.target}));
        EXPECT_EQ(m_calls[0].workingFolder, "");
    }
}

// Runs the default launcher with its standard output on a pipe and returns what the started
// program wrote. The read ends when every writer is gone, so no waiting on time is needed.
std::string LaunchAndCollect(const std::vector<std::string>& argv, const std::string& folder) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    LaunchDetached(argv, folder);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);

    std::string output;
    char buffer[256];
    ssize_t count = 0;
    while ((count = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, count);
    close(fds[0]);
    return output;
}

bool NoChildLeftToReap() {
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(FileUtilsTest, LaunchDetachedRunsInTheFolderWithoutOurFiles) {
    TempDir dir;
    const std::string folder = fs::canonical(dir.path()).string();
    // Deliberately not close-on-exec: the launcher itself must keep it from the program.
    const int ours = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(ours, 3);
    const std::string output = LaunchAndCollect(
        {"sh", "-c", "pwd; if [ -e /proc/$$/fd/$0 ]; then echo inherited; else echo closed; fi",
         std::to_string(ours)},
        folder);
    close(ours);
    EXPECT_EQ(output, folder + "\nclosed\n");
    EXPECT_TRUE(NoChildLeftToReap());
}

TEST(FileUtilsTest, LaunchDetachedIgnoresFailures) {
    TempDir dir;
    EXPECT_EQ(LaunchAndCollect({dir.folder() + "no-such-program"}, ""), "");
    EXPECT_EQ(LaunchAndCollect({"pwd"}, dir.folder() + "missing"), "");
    EXPECT_EQ(LaunchAndCollect({}, ""), "");
    EXPECT_TRUE(NoChildLeftToReap());
}

TEST(FileUtilsTest, DesktopFolder) {
    TempDir dir;
    const std::string profile = dir.path().string();
    const Environment env([profile](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") return profile;
        return std::nullopt;
    });

    // Without a Desktop folder the Norwegian name is taken as it is, untested.
    EXPECT_EQ(DesktopFolder(env), profile + "/Skrivebord/");
    fs::create_directory(dir.path() / "Desktop");
    EXPECT_EQ(DesktopFolder(env), profile + "/Desktop/");
}

}  // namespace
}  // namespace tavlesrv
