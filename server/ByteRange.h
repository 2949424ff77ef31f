#pragma once

#include <cstdint>
#include <string_view>

namespace tavlesrv {

// A single "bytes=" range over a file of the given size. Whole: no usable range header.
struct ByteRange {
    enum class Kind { Whole, Partial, Unsatisfiable } kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};
ByteRange ParseRange(std::string_view header, std::uint64_t size);

}  // namespace tavlesrv
