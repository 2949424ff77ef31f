#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tavlesrv {

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string FormatHttpDate(std::time_t when);
// The same form back; 0 when the text is not one.
std::time_t ParseHttpDate(std::string_view text);

// A single "bytes=" range over a file of the given size. Whole: no usable range header.
struct ByteRange {
    enum class Kind { Whole, Partial, Unsatisfiable } kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};
ByteRange ParseRange(std::string_view header, std::uint64_t size);

}  // namespace tavlesrv
