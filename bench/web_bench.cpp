// The program started as `--window web ADDRESS`: prints the time from the program's start to
// the page's load-finished and the peak memory, of the program and of the engine's helper
// processes. Without the web view module it prints the memory once the window has stood a
// second. For bench/web-load.
#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "ui/web/TWebReaderForm.h"

namespace {

const auto kStart = std::chrono::steady_clock::now();

// A field of /proc/PID/status in kB (VmHWM, VmRSS); 0 when missing.
long StatusKb(const std::string& pid, const std::string& field) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

// The resident memory of every process below this one (the engine's zygote and renderers).
long DescendantsRssKb() {
    std::multimap<long, long> children;  // parent -> child
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    while (dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        children.emplace(parent, std::stol(name));
    }
    closedir(proc);
    long total = 0;
    std::vector<long> queue{static_cast<long>(getpid())};
    while (!queue.empty()) {
        const long pid = queue.back();
        queue.pop_back();
        auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) {
            total += StatusKb(std::to_string(it->second), "VmRSS");
            queue.push_back(it->second);
        }
    }
    return total;
}

void Report(const char* what, bool ok) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStart).count();
    std::printf("%s ms=%.0f ok=%d peak_rss_kb=%ld helpers_rss_kb=%ld\n", what, ms, ok ? 1 : 0,
                StatusKb("self", "VmHWM"), DescendantsRssKb());
    std::fflush(stdout);
    QApplication::exit(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char* argv[]) {
    tavlesrv::ProgramHooks hooks;
    hooks.toolWindowShown = [](QWidget& window) {
        auto* reader = qobject_cast<tavlesrv::TWebReaderForm*>(&window);
        if (reader == nullptr) {
            std::fprintf(stderr, "web_bench: start it with --window web ADDRESS\n");
            QTimer::singleShot(0, [] { QApplication::exit(2); });
            return;
        }
        if (!reader->HasWebView()) {
            QTimer::singleShot(1000, reader, [] { Report("no_module", true); });
            return;
        }
        QObject::connect(reader, &tavlesrv::TWebReaderForm::PageLoaded, reader,
                         [](bool ok) { Report("load_finished", ok); });
    };
    return tavlesrv::RunProgram(argc, argv, hooks);
}
