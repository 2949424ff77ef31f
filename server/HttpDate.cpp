/*
 * Turns a time_t into the fixed 29-character HTTP date form in UTC, and reads that form back. Day
 * and month names are fixed English strings. FormatHttpDate keeps the last result per thread.
 * ParseHttpDate returns 0 for any text not in exactly this form.
 */
#include "server/HttpDate.h"

#include <cstdint>

#include "base/StringUtils.h"

namespace tavlesrv {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string FormatHttpDate(std::time_t when) {
    // Asked for every file sent (its Last-Modified), mostly for the same few times.
    thread_local std::time_t lastWhen = -1;
    thread_local std::string lastText;
    if (when == lastWhen && !lastText.empty()) return lastText;
    std::tm utc{};
    gmtime_r(&when, &utc);
    char buffer[64];
    // Fixed English names: the locale must not leak into a protocol field.
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    lastWhen = when;
    lastText = buffer;
    return lastText;
}

std::time_t ParseHttpDate(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return 0;
    std::tm utc{};
    int month = -1;
    // The month's index from 0 to 11, found by its three letters at offset 8.
    for (int i = 0; i < 12; ++i)
        if (text.substr(8, 3) == kMonths[i]) month = i;
    std::uint64_t day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (month < 0 || !ParseWholeNumber(text.substr(5, 2), day) ||
        !ParseWholeNumber(text.substr(12, 4), year) ||
        !ParseWholeNumber(text.substr(17, 2), hour) ||
        !ParseWholeNumber(text.substr(20, 2), minute) ||
        !ParseWholeNumber(text.substr(23, 2), second))
        return 0;
    utc.tm_mday = static_cast<int>(day);
    utc.tm_mon = month;
    utc.tm_year = static_cast<int>(year) - 1900;
    utc.tm_hour = static_cast<int>(hour);
    utc.tm_min = static_cast<int>(minute);
    utc.tm_sec = static_cast<int>(second);
    // timegm reads the fields as UTC, where mktime would use local time.
    return timegm(&utc);
}

}  // namespace tavlesrv
