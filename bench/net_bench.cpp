// One transfer through the network services, for bench/net-transfer: prints the seconds it
// took, the bytes moved and the process's peak RSS in KiB.
//
//   net_bench http-get URL TARGET          the update download (HEAD, GET into TARGET.part,
//                                          fsync, rename), with a progress view attached
//   net_bench ftp-put FILE HOST PORT USER PASSWORD
//   net_bench ftp-get FILE HOST PORT USER PASSWORD
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/Environment.h"
#include "net/FtpTransfer.h"
#include "net/UpdateDownload.h"
#include "settings/SettingsStore.h"

using namespace tavlesrv;

namespace {

// A view that does what a window does per progress event, minus the painting.
class CountingView : public DownloadView {
public:
    long events = 0;
    void BeginTransfer(const std::string&, const std::string&) override {}
    void SetExpectedSize(std::int64_t) override {}
    bool Progress(std::int64_t) override {
        ++events;
        return true;
    }
    void EndTransfer() override {}
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

class CountingFtpView : public FtpView {
public:
    void ShowTransfer(const std::string&) override {}
    void SetFileName(const std::string&) override {}
    void SetMaximum(std::int64_t) override {}
    void SetProgress(std::int64_t) override {}
    void SetConnected(bool) override {}
    void CloseTransfer() override {}
};

long PeakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long long FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: net_bench http-get URL TARGET | ftp-put|ftp-get FILE HOST PORT USER PASSWORD\n");
        return 2;
    }
    const std::string mode = argv[1];
    const Environment environment([](const std::string&) { return std::optional<std::string>(); });
    SettingsContext settingsContext;
    settingsContext.environment = &environment;
    SettingsStore settings(std::move(settingsContext));
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    long long bytes = 0;
    if (mode == "http-get") {
        UpdateContext context;
        context.settings = &settings;
        context.makeView = [] { return std::make_unique<CountingView>(); };
        UpdateDownloader downloader(std::move(context));
        ok = downloader.DownloadToFile(argv[3], argv[2]);
        bytes = FileSize(argv[3]);
    } else if ((mode == "ftp-put" || mode == "ftp-get") && argc >= 7) {
        const std::string dir = "/tmp/net-bench-settings-" + std::to_string(::getpid()) + ".ini";
        settings.OpenSettings(dir);
        ServerProfile profile;
        profile.server = argv[3];
        profile.port = argv[4];
        profile.username = argv[5];
        profile.password = argv[6];
        WriteServerProfile(settings, "FTP", profile);
        CountingFtpView view;
        FtpContext context;
        context.settings = &settings;
        context.view = &view;
        FtpTransfer transfer(std::move(context));
        ok = (mode == "ftp-put" ? transfer.SendFil(argv[2]) : transfer.HentFil(argv[2])) == 0;
        bytes = FileSize(argv[2]);
        std::remove(dir.c_str());
    } else {
        std::fprintf(stderr, "net_bench: unknown mode %s\n", mode.c_str());
        return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %lld %ld\n", seconds, bytes, PeakRssKib());
    return ok ? 0 : 1;
}
