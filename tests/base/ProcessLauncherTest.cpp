#include "base/ProcessLauncher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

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

TEST(ProcessLauncherTest, LaunchDetachedRunsInTheFolderWithoutOurFiles) {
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

TEST(ProcessLauncherTest, LaunchDetachedIgnoresFailures) {
    TempDir dir;
    EXPECT_EQ(LaunchAndCollect({dir.folder() + "no-such-program"}, ""), "");
    EXPECT_EQ(LaunchAndCollect({"pwd"}, dir.folder() + "missing"), "");
    EXPECT_EQ(LaunchAndCollect({}, ""), "");
    EXPECT_TRUE(NoChildLeftToReap());
}

TEST(ProcessLauncherTest, ProgramInPath) {
    EXPECT_TRUE(ProgramInPath("sh"));
    EXPECT_FALSE(ProgramInPath("no-such-program-here"));
}

}  // namespace
}  // namespace tavlesrv
