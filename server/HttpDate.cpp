#include "server/HttpDate.h"

#include <charconv>
#include <cstdint>

namespace tavlesrv {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool ParseNumber(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatHttpDate(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char buffer[64];
    // Fixed English names: the locale must not leak into a protocol field.
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return buffer;
}

std::time_t ParseHttpDate(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return 0;
    std::tm utc{};
    int month = -1;
    for (int i = 0; i < 12; ++i)
        if (text.substr(8, 3) == kMonths[i]) month = i;
    std::uint64_t day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (month < 0 || !ParseNumber(text.substr(5, 2), day) ||
        !ParseNumber(text.substr(12, 4), year) || !ParseNumber(text.substr(17, 2), hour) ||
        !ParseNumber(text.substr(20, 2), minute) || !ParseNumber(text.substr(23, 2), second))
        return 0;
    utc.tm_mday = static_cast<int>(day);
    utc.tm_mon = month;
    utc.tm_year = static_cast<int>(year) - 1900;
    utc.tm_hour = static_cast<int>(hour);
    utc.tm_min = static_cast<int>(minute);
    utc.tm_sec = static_cast<int>(second);
    return timegm(&utc);
}

ByteRange ParseRange(std::string_view header, std::uint64_t size) {
    ByteRange range;
    if (!header.starts_with("bytes=")) return range;
    const std::string_view ranges = header.substr(6);
    if (ranges.find(',') != std::string_view::npos) return range;  // several ranges: send it all
    const auto dash = ranges.find('-');
    if (dash == std::string_view::npos) return range;
    const std::string_view firstText = ranges.substr(0, dash);
    const std::string_view lastText = ranges.substr(dash + 1);
    std::uint64_t first = 0, last = 0;
    if (firstText.empty()) {
        // "bytes=-500": the last 500 bytes.
        if (!ParseNumber(lastText, last)) return range;
        if (last == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable, 0, 0};
        const std::uint64_t length = last < size ? last : size;
        return {ByteRange::Kind::Partial, size - length, length};
    }
    if (!ParseNumber(firstText, first)) return range;
    if (lastText.empty()) {
        last = size == 0 ? 0 : size - 1;
    } else if (!ParseNumber(lastText, last) || last < first) {
        return range;
    }
    if (first >= size) return {ByteRange::Kind::Unsatisfiable, 0, 0};
    if (last >= size) last = size - 1;
    return {ByteRange::Kind::Partial, first, last - first + 1};
}

}  // namespace tavlesrv
