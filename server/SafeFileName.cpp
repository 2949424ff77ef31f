/*
 * Cleans text for file names. SafeFileName walks the UTF-8 text, keeps allowed ASCII and six
 * two-byte letters after 0xC3, and puts one "_" for each other sequence. WithoutControlCharacters
 * replaces control bytes one for one.
 */
#include "SafeFileName.h"

#include "base/TextCodec.h"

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

std::size_t SequenceLengthAt(std::string_view text, std::size_t pos) {
    char32_t ignored = 0;
    return DecodeUtf8Sequence(text, pos, ignored);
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
        // 0xC3 also starts other letters, and those fall through to the decoder below: "ø" (C3 B8)
        // stays, while "é" (C3 A9) becomes one "_".
        if (byte == 0xC3 && pos + 1 < text.size() &&
            IsAllowedLatin1Tail(static_cast<unsigned char>(text[pos + 1]))) {
            out.append(text.substr(pos, 2));
            pos += 2;
            continue;
        }
        const std::size_t length = SequenceLengthAt(text, pos);
        out += '_';
        // A length of zero from the decoder is taken as one byte, so the loop always advances and
        // each such byte gives its own "_".
        pos += length == 0 ? 1 : length;
    }
    // "." and ".." name folders, not files: a client that saves under them leaves its folder.
    if (!out.empty() && out.find_first_not_of('.') == std::string::npos) out.assign(out.size(), '_');
    return out;
}

std::string WithoutControlCharacters(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return out;
}

}  // namespace tavlesrv
