// In-process figures for the hot paths every HTTP request takes: settings reads and LogLine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/Environment.h"
#include "base/Log.h"
#include "settings/SettingsSectionGuard.h"
#include "settings/SettingsStore.h"

namespace {

using namespace tavlesrv;

// mkdtemp replaces the XXXXXX in place and creates the folder; the benchmarks cannot run without
// it, so failure aborts.
std::string TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavlesrv-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    // The trailing slash lets callers append a file name directly.
    return pattern + "/";
}

// One store shared by all benchmark threads, as the server's connection threads share it.
SettingsStore& SharedStore() {
    static Environment environment;
    // A function-local static is initialised once even when several benchmark threads arrive
    // together, so every thread gets the same store.
    static std::unique_ptr<SettingsStore> store = [] {
        SettingsContext context;
        context.environment = &environment;
        auto created = std::make_unique<SettingsStore>(std::move(context));
        created->OpenSettings(TemporaryFolder() + "solbrekk.ini");  // a new file: 57 defaults
        // These values are what the benchmarks read: Servername for BM_ReadOtherSection and the
        // port for the two GetSetting runs.
        created->WriteString("FIRMA_SQL", "Servername", "127.0.0.1");
        created->PutSetting("Doc_HTTP_Server_PORT", "8080");
        return created;
    }();
    return *store;
}

void BM_GetSetting(benchmark::State& state) {
    SettingsStore& store = SharedStore();
    for (auto _ : state) benchmark::DoNotOptimize(store.GetSetting("Doc_HTTP_Server_PORT"));
}
// Each benchmark runs once with one thread and once with two, and real time is reported, so time
// lost waiting on the store's lock shows in the two-thread figure.
BENCHMARK(BM_GetSetting)->Threads(1)->Threads(2)->UseRealTime();

void BM_GetSettingInt(benchmark::State& state) {
    SettingsStore& store = SharedStore();
    for (auto _ : state) benchmark::DoNotOptimize(store.GetSettingInt("Doc_HTTP_Server_PORT"));
}
BENCHMARK(BM_GetSettingInt)->Threads(1)->Threads(2)->UseRealTime();

// The database connection's pattern: switch section, read, switch back, under the lock.
void BM_ReadOtherSection(benchmark::State& state) {
    SettingsStore& store = SharedStore();
    for (auto _ : state) {
        // The guard is built and destroyed on every iteration, so both section switches are timed
        // with the read.
        const SettingsSectionGuard section(store, "FIRMA_SQL");
        benchmark::DoNotOptimize(store.GetSetting("Servername"));
    }
}
BENCHMARK(BM_ReadOtherSection)->Threads(1)->Threads(2)->UseRealTime();

Log& SharedLog() {
    static std::unique_ptr<Log> log = [] {
        Log::Options options;
        const std::string folder = TemporaryFolder();
        // The log asks for its folder through this callable, which holds its own copy of the path.
        options.logFolder = [folder] { return folder; };
        auto created = std::make_unique<Log>(std::move(options));
        created->SetLogToFile(true);
        return created;
    }();
    return *log;
}

void BM_LogLine(benchmark::State& state) {
    Log& log = SharedLog();
    const std::string text = " (1234) GET /documentlist?text=faktura&days=30";
    // DoNotOptimize keeps the result of LogLine, so the compiler cannot drop the call.
    for (auto _ : state) benchmark::DoNotOptimize(log.LogLine(text));
}
BENCHMARK(BM_LogLine)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace
