/*
 * Turns one HTTP Range header value into a start offset and a byte count, both clamped to the
 * file's size. A header the code cannot use yields Whole, which means the whole file is sent. A
 * range that starts at or past the end, or a suffix of zero bytes, yields Unsatisfiable.
 */
#include "server/ByteRange.h"

#include "base/StringUtils.h"

namespace tavlesrv {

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
        if (!ParseWholeNumber(lastText, last)) return range;
        // A suffix of zero bytes, or any suffix of an empty file, selects nothing.
        if (last == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable, 0, 0};
        // For a size of 1000, "bytes=-500" gives first 500 and length 500. "bytes=-5000" is cut to
        // first 0 and length 1000.
        const std::uint64_t length = last < size ? last : size;
        return {ByteRange::Kind::Partial, size - length, length};
    }
    if (!ParseWholeNumber(firstText, first)) return range;
    if (lastText.empty()) {
        // An open end such as "bytes=100-" runs to the last byte. The size == 0 guard keeps size -
        // 1 from wrapping round.
        last = size == 0 ? 0 : size - 1;
    } else if (!ParseWholeNumber(lastText, last) || last < first) {
        return range;
    }
    // This also catches every range over an empty file, since first >= 0 always holds.
    if (first >= size) return {ByteRange::Kind::Unsatisfiable, 0, 0};
    // For a size of 1000, "bytes=900-2000" becomes first 900 and length 100.
    if (last >= size) last = size - 1;
    return {ByteRange::Kind::Partial, first, last - first + 1};
}

}  // namespace tavlesrv
