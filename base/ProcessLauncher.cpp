#include "base/ProcessLauncher.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tavlesrv {

namespace {

int highestFileDescriptor() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536));
}

// Async-signal-safe; false when the kernel lacks close_range.
bool closeRangeFrom3() {
#ifdef SYS_close_range
    return syscall(SYS_close_range, 3U, ~0U, 0U) == 0;
#else
    return false;
#endif
}

}  // namespace

bool ProgramInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Double fork: the middle child exits at once and is reaped here, so the started program is
// adopted by init and never becomes our zombie, and we never wait for it.
void LaunchDetached(const std::vector<std::string>& argv, const std::string& workingFolder) {
    if (argv.empty()) return;
    // Everything the children need is prepared before fork: only async-signal-safe calls
    // are allowed there, as other threads may hold locks.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
    const int maxFd = highestFileDescriptor();

    const pid_t middle = fork();
    if (middle < 0) return;
    if (middle == 0) {
        if (folder && chdir(folder) != 0) _exit(1);
        if (fork() != 0) _exit(0);
        // The opened program must not inherit our sockets or open files.
        if (!closeRangeFrom3()) {
            for (int fd = 3; fd < maxFd; ++fd) close(fd);
        }
        // Nor our blocked or ignored signals (the server ignores SIGPIPE).
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &byDefault, nullptr);
        sigaction(SIGCHLD, &byDefault, nullptr);
        setsid();
        execvp(args[0], args.data());
        _exit(127);
    }
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace tavlesrv
