#include "ui/tools/Utf8Scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/TextCodec.h"

namespace tavlesrv {

namespace {

constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kLineBreaks = 0x0A0A0A0A0A0A0A0AULL;

// The high bit of each zero byte of word, exactly (no carry crosses a byte).
std::uint64_t ZeroBytes(std::uint64_t word) { return ~(((word & kLow) + kLow) | word | kLow); }

// One character at pos, moved past it; false when it is not valid UTF-8.
bool StepCharacter(std::string_view bytes, std::size_t& pos, Utf8Scan& scan, bool lines) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
        if (lines && lead == '\n')
            scan.lineStarts.push_back(pos + 1);
        else if (lines && lead == 0)
            scan.nul = true;
        ++pos;
        return true;
    }
    char32_t unused = 0;
    const std::size_t length = DecodeUtf8Sequence(bytes, pos, unused);
    if (length == 0)
        return false;
    scan.nonAscii = true;
    pos += length;
    return true;
}

void NoteAscii(std::string_view bytes, std::size_t from, std::size_t to, Utf8Scan& scan) {
    for (; from < to; ++from) {
        if (bytes[from] == '\n')
            scan.lineStarts.push_back(from + 1);
        else if (bytes[from] == '\0')
            scan.nul = true;
    }
}

}  // namespace

Utf8Scan ScanUtf8(std::string_view bytes, bool lines) {
    Utf8Scan scan;
    if (lines) {
        scan.lineStarts.reserve(bytes.size() / 8 + 1);  // room never written costs nothing
        scan.lineStarts.push_back(0);
    }
    constexpr bool kLittle = std::endian::native == std::endian::little;
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::uint64_t word = 0;
        if (kLittle && pos + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if ((word & kHigh) == 0) {
                if (lines) {
                    scan.nul = scan.nul || ZeroBytes(word) != 0;
                    for (std::uint64_t breaks = ZeroBytes(word ^ kLineBreaks); breaks != 0; breaks &= breaks - 1)
                        scan.lineStarts.push_back(pos + static_cast<std::size_t>(std::countr_zero(breaks)) / 8 + 1);
                }
                pos += sizeof word;
                continue;
            }
            // Straight to the first non-ASCII byte (the lowest one: little-endian).
            const std::size_t first = pos + static_cast<std::size_t>(std::countr_zero(word & kHigh)) / 8;
            if (lines)
                NoteAscii(bytes, pos, first, scan);
            pos = first;
        }
        // The two-byte letters (æ ø å and the rest of Latin) without the general decoder.
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (lead >= 0xC2 && lead <= 0xDF && pos + 1 < bytes.size() &&
            (static_cast<unsigned char>(bytes[pos + 1]) & 0xC0) == 0x80) {
            scan.nonAscii = true;
            pos += 2;
        } else if (!StepCharacter(bytes, pos, scan, lines)) {
            scan.valid = false;
            return scan;
        }
    }
    return scan;
}

}  // namespace tavlesrv
