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

// "first<separator>second<separator>third" with two digits each, lastWidth for the third,
// appended to out. Values outside that many digits take printf's way, which widens them.
void AppendThreeFields(std::string& out, int first, int second, int third, char separator,
                       int lastWidth) {
    int lastLimit = 1;
    for (int digit = 0; digit < lastWidth; ++digit) lastLimit *= 10;
    if (!Fits(first, 100) || !Fits(second, 100) || !Fits(third, lastLimit)) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%0*d", first, separator, second,
                      separator, lastWidth, third);
        out += buffer;
        return;
    }
    AppendDigits(out, first, 2);
    out += separator;
    AppendDigits(out, second, 2);
    out += separator;
    AppendDigits(out, third, lastWidth);
}

void AppendDate(std::string& out, const DateTime& when) {
    AppendThreeFields(out, when.day, when.month, when.year, '.', 4);
}

void AppendTime(std::string& out, const DateTime& when) {
    AppendThreeFields(out, when.hour, when.minute, when.second, ':', 2);
}

bool SameSecond(const DateTime& a, const DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

}  // namespace

std::string FormatDate(const DateTime& when) {
    std::string out;
    AppendDate(out, when);
    return out;
}

std::string FormatTime(const DateTime& when) {
    std::string out;
    AppendTime(out, when);
    return out;
}

void AppendDateTime(std::string& out, const DateTime& when) {
    // Every log line is stamped twice, and a second holds thousands of lines: each thread
    // keeps the text of the last second it stamped.
    thread_local DateTime lastWhen{-1, -1, -1, -1, -1, -1};
    thread_local std::string lastText;
    if (!SameSecond(when, lastWhen)) {
        lastText.clear();
        AppendDate(lastText, when);
        lastText += ' ';
        AppendTime(lastText, when);
        lastWhen = when;
    }
    out += lastText;
}

std::string FormatDateTime(const DateTime& when) {
    std::string out;
    out.reserve(kDateTimeLength);
    AppendDateTime(out, when);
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
