#include "base/FileUtils.h"

#include <dirent.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>

#include "base/LogHook.h"

namespace tavlesrv {

namespace {

int32_t low32(off_t size) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(size)));
}

bool regularFileSize(const std::string& path, off_t& size) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = info.st_size;
    return true;
}

// Only * and ? are wildcards, as for the Windows call this replaces; "[" and "\" are
// escaped so fnmatch takes them literally.
std::string fnmatchPattern(const std::string& name) {
    std::string pattern;
    for (const char c : name) {
        if (c == '[' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::mutex g_launcherMutex;
ShellLauncher g_launcher;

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

}  // namespace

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

int32_t FileSize(const std::string& path) {
    if (path.empty()) return -1;
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    if (error || absolute.empty()) return -1;

    const auto slash = absolute.rfind('/');
    const std::string name = absolute.substr(slash + 1);
    off_t size = 0;
    if (name.find_first_of("*?") == std::string::npos) {
        return regularFileSize(absolute, size) ? low32(size) : -1;
    }

    const std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return -1;
    std::vector<std::string> matches;
    const std::string pattern = fnmatchPattern(name);
    while (const dirent* entry = readdir(dir)) {
        if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) matches.emplace_back(entry->d_name);
    }
    closedir(dir);
    // Sorted so "first" does not depend on the file system's order.
    std::sort(matches.begin(), matches.end());
    for (const auto& match : matches) {
        if (regularFileSize(folder + "/" + match, size)) return low32(size);
    }
    return -1;
}

void SetShellLauncher(ShellLauncher launcher) {
    std::lock_guard lock(g_launcherMutex);
    g_launcher = std::move(launcher);
}

void ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder) {
    // xdg-open takes exactly one argument, the file; parameters meant for the opening
    // application cannot be passed on and are ignored.
    (void)parameters;
    std::error_code error;
    const std::string workingFolder =
        !folder.empty() && std::filesystem::is_directory(folder, error) ? folder : std::string();

    ShellLauncher launcher;
    {
        std::lock_guard lock(g_launcherMutex);
        launcher = g_launcher;
    }
    const std::vector<std::string> argv = {"xdg-open", file};
    if (launcher) {
        launcher(argv, workingFolder);
    } else if (!ProgramInPath(argv[0])) {
        // Without a desktop there may be nothing to open files with; the operator should know.
        LogLine("FEIL: kan ikke åpne " + file + " (xdg-open finnes ikke)");
    } else {
        LaunchDetached(argv, workingFolder);
    }
}

void OpenURL(const std::string& address) {
    const bool hasScheme = address.find("://") != std::string::npos;
    const bool isNetworkPath = address.rfind("\\\\", 0) == 0;
    ShellOpen(hasScheme || isNetworkPath ? address : "http://" + address, "", "");
}

std::string DesktopFolder(const Environment& env) {
    const std::string profile = env.userProfile();
    std::error_code error;
    if (std::filesystem::is_directory(profile + "/Desktop/", error)) return profile + "/Desktop/";
    return profile + "/Skrivebord/";
}

}  // namespace tavlesrv
