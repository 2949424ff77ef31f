#include "ui/tools/Utf8Scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <future>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    if (length == 0) return false;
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

// One stretch, on this thread.
Utf8Scan ScanPart(std::string_view bytes, bool lines) {
    Utf8Scan scan;
    if (lines) {
        scan.lineStarts.reserve(bytes.size() / 8 + 1);  // room never written costs nothing
        scan.lineStarts.push_back(0);
    }
    constexpr bool kLittle = std::endian::native == std::endian::little;
    std::size_t pos = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: line breaks and NULs by comparison (no byte of a multi-byte
    // character is either), and each character with a high bit checked once, where it starts.
    const __m128i lineBreak = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    std::size_t checked = 0;  // the bytes before this belong to characters already checked
    for (; pos + 16 <= bytes.size(); pos += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + pos));
        if (lines) {
            for (auto breaks =
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineBreak)));
                 breaks != 0; breaks &= breaks - 1)
                scan.lineStarts.push_back(pos + static_cast<std::size_t>(std::countr_zero(breaks)) +
                                          1);
            scan.nul = scan.nul || _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero)) != 0;
        }
        for (auto high = static_cast<unsigned>(_mm_movemask_epi8(chunk)); high != 0;
             high &= high - 1) {
            std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(high));
            if (at < checked) continue;
            const auto lead = static_cast<unsigned char>(bytes[at]);
            if (lead >= 0xC2 && lead <= 0xDF && at + 1 < bytes.size() &&
                (static_cast<unsigned char>(bytes[at + 1]) & 0xC0) == 0x80) {
                scan.nonAscii = true;
                checked = at + 2;
                continue;
            }
            if (!StepCharacter(bytes, at, scan, false)) {
                scan.valid = false;
                return scan;
            }
            checked = at;
        }
    }
    pos = std::max(pos, checked);
#endif
    while (pos < bytes.size()) {
        std::uint64_t word = 0;
        if (kLittle && pos + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if ((word & kHigh) == 0) {
                if (lines) {
                    scan.nul = scan.nul || ZeroBytes(word) != 0;
                    for (std::uint64_t breaks = ZeroBytes(word ^ kLineBreaks); breaks != 0;
                         breaks &= breaks - 1)
                        scan.lineStarts.push_back(
                            pos + static_cast<std::size_t>(std::countr_zero(breaks)) / 8 + 1);
                }
                pos += sizeof word;
                continue;
            }
            // Straight to the first non-ASCII byte (the lowest one: little-endian).
            const std::size_t first =
                pos + static_cast<std::size_t>(std::countr_zero(word & kHigh)) / 8;
            if (lines) NoteAscii(bytes, pos, first, scan);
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

}  // namespace

Utf8Scan ScanUtf8(std::string_view bytes, bool lines) {
    // A big text in two halves on two threads, split after a line break near the middle:
    // no character spans a line break, so each half is judged alone.
    constexpr std::size_t kSplitBytes = std::size_t{8} << 20;
    if (bytes.size() < kSplitBytes || std::thread::hardware_concurrency() < 2)
        return ScanPart(bytes, lines);
    std::size_t middle = bytes.find('\n', bytes.size() / 2);
    if (middle == std::string_view::npos) return ScanPart(bytes, lines);
    ++middle;
    auto later = std::async(std::launch::async, [bytes, middle, lines] {
        return ScanPart(bytes.substr(middle), lines);
    });
    Utf8Scan scan = ScanPart(bytes.substr(0, middle), lines);
    Utf8Scan tail = later.get();
    if (!scan.valid) return scan;
    scan.valid = tail.valid;
    scan.nonAscii = scan.nonAscii || tail.nonAscii;
    scan.nul = scan.nul || tail.nul;
    if (lines) {
        // The first half ends with its line break, so its last start is the second's 0.
        scan.lineStarts.reserve(scan.lineStarts.size() + tail.lineStarts.size());
        for (std::size_t i = 1; i < tail.lineStarts.size(); ++i)
            scan.lineStarts.push_back(middle + tail.lineStarts[i]);
    }
    return scan;
}

}  // namespace tavlesrv
