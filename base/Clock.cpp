#include "base/Clock.h"

#include <cstdio>
#include <ctime>

namespace tavlesrv {

std::string FormatDate(const DateTime& when) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", when.day, when.month, when.year);
    return buffer;
}

std::string FormatTime(const DateTime& when) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", when.hour, when.minute, when.second);
    return buffer;
}

std::string FormatDateTime(const DateTime& when) {
    return FormatDate(when) + ' ' + FormatTime(when);
}

DateTime SystemNow() {
    // Every log line asks; localtime_r takes a process-wide lock, so each thread converts
    // once per second only.
    thread_local std::time_t cachedSecond = -1;
    thread_local DateTime cached;
    const std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm local{};
        localtime_r(&now, &local);
        cached = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
        cachedSecond = now;
    }
    return cached;
}

Clock SystemClock() { return SystemNow; }

}  // namespace tavlesrv
