// The log line sanitiser: whatever comes in, the result is one line of valid UTF-8 without
// control characters, line or paragraph separators, cut near its limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/LogText.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace tavlesrv;
using tavlesrv::fuzz::IsValidUtf8;

namespace {

void CheckOneLine(std::string_view text) {
    FUZZ_CHECK(IsValidUtf8(text));
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        pos += DecodeUtf8Sequence(text, pos, codePoint);
        FUZZ_CHECK(codePoint >= 0x20 && codePoint != 0x7F);
        FUZZ_CHECK(codePoint < 0x80 || codePoint > 0x9F);
        FUZZ_CHECK(codePoint != 0x2028 && codePoint != 0x2029);
        FUZZ_CHECK(codePoint < 0x202A || codePoint > 0x202E);  // direction overrides
        FUZZ_CHECK(codePoint < 0x2066 || codePoint > 0x2069);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes choose the limit, so cuts at every place get tried.
    std::size_t limit = kLogTextLimit;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() >= 2) {
        limit = static_cast<unsigned char>(input[0]) * 256u + static_cast<unsigned char>(input[1]);
        limit %= 4096;
        input.remove_prefix(2);
    }

    const std::string line = LogText(input, limit);
    CheckOneLine(line);
    std::string appended = "FEIL: ";
    AppendLogText(appended, input, limit);
    FUZZ_CHECK(appended == "FEIL: " + line);

    const std::string note = "... (kutta, " + std::to_string(input.size()) + " bytes)";
    if (line.ends_with(note) && line != input) {
        FUZZ_CHECK(line.size() <= limit + note.size());
    } else {
        FUZZ_CHECK(line.size() <= limit || line == input);
    }
    bool plain = input.size() <= limit;
    for (const char c : input) plain = plain && c >= 0x20 && c < 0x7F;
    if (plain) FUZZ_CHECK(line == input);

    CheckOneLine(LogText(input));
    return 0;
}
