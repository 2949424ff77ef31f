#include "base/Clock.h"

#include <cstdio>
#include <ctime>

namespace tavlesrv {

namespace {

// Every log line is stamped twice (file and view): digits by hand, not through printf.
void AppendDigits(std::string& out, int value, int width) {
    char digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}

bool Fits(int value, int limit) { return value >= 0 && value < limit; }

}  // namespace

std::string FormatDate(const DateTime& when) {
    if (!Fits(when.day, 100) || !Fits(when.month, 100) || !Fits(when.year, 10000)) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", when.day, when.month, when.year);
        return buffer;
    }
    std::string out;
    out.reserve(10);
    AppendDigits(out, when.day, 2);
    out += '.';
    AppendDigits(out, when.month, 2);
    out += '.';
    AppendDigits(out, when.year, 4);
    return out;
}

std::string FormatTime(const DateTime& when) {
    if (!Fits(when.hour, 100) || !Fits(when.minute, 100) || !Fits(when.second, 100)) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", when.hour, when.minute,
                      when.second);
        return buffer;
    }
    std::string out;
    out.reserve(8);
    AppendDigits(out, when.hour, 2);
    out += ':';
    AppendDigits(out, when.minute, 2);
    out += ':';
    AppendDigits(out, when.second, 2);
    return out;
}

std::string FormatDateTime(const DateTime& when) {
    std::string out = FormatDate(when);
    out += ' ';
    out += FormatTime(when);
    return out;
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
