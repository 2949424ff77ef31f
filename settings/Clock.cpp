/*
 * Formats a DateTime as zero-padded day.month.year and hour:minute:second text, and fills one from
 * the local wall-clock time; SystemClock wraps SystemNow as a Clock value.
 */
#include "Clock.h"

#include <cstdio>
#include <ctime>

namespace tavlesrv {

std::string FormatDate(const DateTime& when) {
    char buffer[32];
    // Day 5 and month 3 print as "05.03." with the year padded to four digits; the 32-byte buffer
    // bounds any output.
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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so both are shifted to calendar values.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Passing the function itself means each call of the Clock reads the time anew.
Clock SystemClock() { return SystemNow; }

}  // namespace tavlesrv
