#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavlesrv {

// What one pass over bytes found: whether they are UTF-8 (by DecodeUtf8Sequence's rules),
// and, when asked for, where lines start and whether a NUL byte is among them, so reading a
// file needs no further pass for those.
struct Utf8Scan {
    bool valid = true;
    bool nonAscii = false;
    // Only with lines, and only complete when valid:
    bool nul = false;
    std::vector<std::size_t> lineStarts;  // 0 and the byte after each "\n"
};

// Eight bytes at a time over ASCII, which most of a large text is; stops at the first
// invalid sequence.
Utf8Scan ScanUtf8(std::string_view bytes, bool lines);

}  // namespace tavlesrv
