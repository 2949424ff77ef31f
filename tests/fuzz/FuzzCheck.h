#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/TextCodec.h"

// A broken property stops the run loudly in both builds: libFuzzer keeps the input as a
// crash, the replay test fails. assert() is not used so the check never depends on NDEBUG.
#define FUZZ_CHECK(condition)                                                            \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,        \
                         #condition);                                                    \
            std::abort();                                                                \
        }                                                                                \
    } while (false)

namespace tavlesrv::fuzz {

inline bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8Sequence(text, pos, codePoint);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

}  // namespace tavlesrv::fuzz
