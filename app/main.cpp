// The program entry: the settings and environment modules start, the document server is
// activated as showing its window would, the program runs until it is asked to end, and
// everything ends in reverse order.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/HeadlessServerEvents.h"
#include "app/ProgramPath.h"
#include "server/DocumentServer.h"
#include "server/PackageSqlUnit.h"
#include "settings/StartupConfiguration.h"

namespace {

// Blocks the end signals in every thread, so that only the waiting main thread takes them.
sigset_t BlockEndSignals() {
    // A parent shell may have left them ignored; ignored signals never reach sigwait.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

int WaitForEndSignal(const sigset_t& signals) {
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    return received;
}

// Every open connection costs a few descriptors (socket, its event loop); the usual soft
// limit of 1024 would end accepting long before the connection cap.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const sigset_t endSignals = BlockEndSignals();
    RaiseDescriptorLimit();
    // A client that goes away mid-answer must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    tavlesrv::StartupOptions options;
    options.arguments.assign(argv + 1, argv + argc);
    options.programPath = tavlesrv::ProgramPath(argv[0]);
    tavlesrv::StartupConfiguration startup(std::move(options));
    tavlesrv::PackageSqlUnit packageSql(startup.Settings(), startup.ProgramPath());
    {
        tavlesrv::HeadlessServerEvents events;
        tavlesrv::DocumentServer server(startup.Settings(), startup.Folders(), startup.GetLog(),
                                        events);
        server.Activate();

        const int signal = WaitForEndSignal(endSignals);
        std::fprintf(stderr, "tavlesrv: signal %d, ending\n", signal);
    }
    packageSql.Finish();
    startup.Finish();
    return 0;
}
