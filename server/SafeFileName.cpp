#include "SafeFileName.h"

namespace tavlesrv {

namespace {

bool IsAllowedAscii(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '.' || c == '_';
}

// Second bytes after 0xC3 of "Å", "Æ", "Ø", "å", "æ", "ø".
bool IsAllowedLatin1Tail(unsigned char c) {
    return c == 0x85 || c == 0x86 || c == 0x98 || c == 0xA5 || c == 0xA6 || c == 0xB8;
}

// Length of the valid UTF-8 sequence at text[pos] (lead byte >= 0x80), or 0 when invalid:
// overlong forms, surrogates and values above U+10FFFF count as invalid.
std::size_t SequenceLength(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (length > text.size() - pos) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string SafeFileName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            out += IsAllowedAscii(byte) ? static_cast<char>(byte) : '_';
            ++pos;
            continue;
        }
        if (byte == 0xC3 && pos + 1 < text.size() &&
            IsAllowedLatin1Tail(static_cast<unsigned char>(text[pos + 1]))) {
            out.append(text.substr(pos, 2));
            pos += 2;
            continue;
        }
        const std::size_t length = SequenceLength(text, pos);
        out += '_';
        pos += length == 0 ? 1 : length;
    }
    return out;
}

}  // namespace tavlesrv
