/*
 * Converts text between the program's UTF-8 and the byte forms files use: Windows-1252, UTF-8 with
 * a mark, and UTF-16 in either byte order. DecodeUtf8Sequence is the one validator. Where it
 * returns 0, Utf8ToCodePoints and AppendUtf8AsCp1252 fall back to the byte's Windows-1252
 * character, so no input byte is dropped. AppendUtf8 builds UTF-8 from code points, and
 * appendUtf16 builds code units with surrogate pairs above U+FFFF. DetectEncoding, DecodeFile and
 * EncodeFile tie these together for whole files, reading the mark first and writing it back in
 * front.
 */
#include "base/TextCodec.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tavlesrv {

namespace {

// Bytes 0x80..0x9F of Windows-1252.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// U+FFFD, the Unicode replacement character, stands in for a lone UTF-16 surrogate.
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::size_t DecodeUtf8Sequence(std::string_view text, std::size_t pos, char32_t& out) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the sequence length and which of its bits carry value;
    // minimum is the smallest code point that needs this length.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (10xxxxxx) or a byte from 0xF8 to 0xFF cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, so nothing is read past the
    // end.
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms fail the minimum check; for example C0 80 decodes to 0, which is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    out = value;
    return length;
}

namespace {

void appendUtf16(std::string& out, char32_t codePoint, bool bigEndian) {
    auto put = [&](char16_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        if (bigEndian) {
            out += high, out += low;
        } else {
            out += low, out += high;
        }
    };
    if (codePoint >= 0x10000) {
        // The value less 0x10000 splits into ten high and ten low bits: U+1F600 gives v = 0xF600
        // and the units D83D and DE00.
        const char32_t v = codePoint - 0x10000;
        put(static_cast<char16_t>(0xD800 + (v >> 10)));
        put(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
        put(static_cast<char16_t>(codePoint));
    }
}

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    // An odd last byte has no partner and is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = unitAt(i);
        // A high surrogate is paired only when a whole second unit follows and that unit is a low
        // surrogate; otherwise it is handled alone below.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char16_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // An unpaired surrogate cannot be written as UTF-8, so it becomes the replacement
        // character.
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
    }
    return out;
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
    // All other bytes, ASCII and 0xA0 to 0xFF, map to the code point of the same value.
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

int CodePointToCp1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    // A linear search through the 32 entries, the reverse of the table lookup above.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == codePoint) return static_cast<int>(0x80 + i);
    return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Uses the shortest of the four lengths that can hold cp; for example U+20AC is below 0x10000
    // and takes the three bytes E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Leaves room for some bytes to grow from one byte to two or three; pure ASCII input never
    // outgrows the reserve.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            AppendUtf8(out, Cp1252ToCodePoint(byte));
        }
    }
    return out;
}

std::u32string Utf8ToCodePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8Sequence(text, pos, cp);
        if (length == 0) {
            // The invalid byte stands for itself in Windows-1252, and decoding resumes at the next
            // byte, so a bad lead byte never swallows the bytes after it.
            out += Cp1252ToCodePoint(static_cast<unsigned char>(text[pos]));
            ++pos;
        } else {
            out += cp;
            pos += length;
        }
    }
    return out;
}

std::string CodePointsToUtf8(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (const char32_t cp : codePoints) AppendUtf8(out, cp);
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendUtf8AsCp1252(out, text);
    return out;
}

void AppendUtf8AsCp1252(std::string& out, std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        // Runs of ASCII, most of every log line, are copied whole.
        std::size_t end = pos;
        // Eight bytes at a time while none has its high bit set.
        constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
        // memcpy reads the eight bytes without any alignment demand. The loop stops at the first
        // word with a high bit set, and the byte loop below then finds the exact byte.
        for (std::uint64_t word = 0; end + sizeof word <= text.size(); end += sizeof word) {
            std::memcpy(&word, text.data() + end, sizeof word);
            if (word & kHighBits) break;
        }
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
        out.append(text, pos, end - pos);
        pos = end;
        if (pos == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[pos]);
        char32_t cp = 0;
        std::size_t length = DecodeUtf8Sequence(text, pos, cp);
        if (length == 0) {
            // Not UTF-8: already an 8-bit byte of the code page.
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const int mapped = CodePointToCp1252(cp);
        // A character the code page cannot hold becomes a single "?", and its whole sequence is
        // consumed.
        out += mapped < 0 ? '?' : static_cast<char>(mapped);
        pos += length;
    }
}

FileEncoding DetectEncoding(std::string_view bytes) {
    // Only the marks are checked, so text without a mark is read as Windows-1252 even when it is
    // valid UTF-8.
    if (bytes.starts_with("\xEF\xBB\xBF")) return FileEncoding::Utf8Bom;
    if (bytes.starts_with("\xFF\xFE")) return FileEncoding::Utf16LeBom;
    if (bytes.starts_with("\xFE\xFF")) return FileEncoding::Utf16BeBom;
    return FileEncoding::Windows1252;
}

std::string DecodeFile(std::string_view bytes, FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Utf8Bom: {
            // Keep valid UTF-8 as it is; stray bytes fall back to the code page.
            return CodePointsToUtf8(Utf8ToCodePoints(bytes.substr(3)));
        }
        case FileEncoding::Utf16LeBom:
            // The two mark bytes are skipped, and the rest is decoded in the order the mark names.
            return decodeUtf16(bytes.substr(2), false);
        case FileEncoding::Utf16BeBom:
            return decodeUtf16(bytes.substr(2), true);
        case FileEncoding::Windows1252:
            break;
    }
    return Cp1252ToUtf8(bytes);
}

std::string EncodeFile(std::string_view text, FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Utf8Bom:
            // The text is already UTF-8, so only the mark is added in front.
            return "\xEF\xBB\xBF" + std::string(text);
        case FileEncoding::Utf16LeBom:
        case FileEncoding::Utf16BeBom: {
            const bool bigEndian = encoding == FileEncoding::Utf16BeBom;
            std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
            // Going through Utf8ToCodePoints means stray 8-bit bytes in the text still come out as
            // their Windows-1252 characters.
            for (const char32_t cp : Utf8ToCodePoints(text)) appendUtf16(out, cp, bigEndian);
            return out;
        }
        case FileEncoding::Windows1252:
            break;
    }
    // Windows1252 leaves the switch and is encoded here.
    return Utf8ToCp1252(text);
}

}  // namespace tavlesrv
