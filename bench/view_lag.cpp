// The real program with a watch on its server window: every second one line on standard
// output with how the log view kept up (lines shown per second, batches, the largest batch,
// the longest a line waited until it was in the view, lines dropped so far) and the
// program's resident memory. Run it like tavlesrv, from a folder with its solbrekk.ini.
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/Program.h"
#include "ui/server/TfmHTTPServerMain.h"

namespace {

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void WatchView(tavlesrv::TfmHTTPServerMain& window) {
    auto* timer = new QTimer(&window);
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(timer, &QTimer::timeout, &window, [&window, start] {
        const auto statistics = window.TakeViewStatistics();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "view t=%.0fs lines/s=%llu batches=%llu largest=%zu worst-lag-ms=%.1f "
            "dropped=%llu rss-kib=%ld\n",
            seconds, static_cast<unsigned long long>(statistics.linesShown),
            static_cast<unsigned long long>(statistics.batches), statistics.largestBatch,
            statistics.worstLag.count() / 1000.0,
            static_cast<unsigned long long>(window.DroppedViewLines()), ResidentKiB());
        std::fflush(stdout);
    });
    timer->start(1000);
}

}  // namespace

int main(int argc, char* argv[]) {
    tavlesrv::ProgramHooks hooks;
    hooks.windowShown = WatchView;
    return tavlesrv::RunProgram(argc, argv, hooks);
}
