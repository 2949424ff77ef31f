#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavlesrv::test {

inline std::string NetScript(const char* name) {
    return std::string(TAVLESRV_SOURCE_DIR) + "/tests/net/" + name;
}

inline std::time_t ModificationTime(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtime;
}

inline void SetModificationTime(const std::filesystem::path& path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A time at the given second of one fixed minute in the past, in local time. The minute is
// fixed so that two calls in one test never straddle a minute's turn.
inline std::time_t AtSecond(int second) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Runs body in a child process that cannot write files beyond limit bytes, as on a full
// disk (the write fails with EFBIG instead of a signal); the child's exit code, -1 when it
// did not exit normally.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tavlesrv::test
