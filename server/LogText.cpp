/*
 * Escapes outside text for one log line. A fast path returns plain printable ASCII within the
 * limit unchanged. Otherwise the text is decoded one UTF-8 sequence at a time, each sequence
 * becomes either itself or an escape, and a piece is appended only while it still fits the limit.
 */
#include "server/LogText.h"

#include "base/TextCodec.h"

namespace tavlesrv {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Code points written as "\uXXXX": the C1 codes, the line and paragraph separators (a
// new line in the window's view) and the direction overrides, which can make a line read
// as something it is not.
bool IsHiddenCodePoint(char32_t c) {
    // 0x80 to 0x9F are the C1 codes; 0x202A to 0x202E and 0x2066 to 0x2069 are the bidirectional
    // embeddings, overrides and isolates.
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void AppendByteEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\r':
            out += "\\r";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
    }
}

void AppendCodePointEscape(std::string& out, char32_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0x0F];
}

bool IsPlain(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

}  // namespace

void AppendLogText(std::string& out, std::string_view text, std::size_t limit) {
    if (text.size() <= limit && IsPlain(text)) {
        out.append(text);
        return;
    }
    const std::size_t start = out.size();
    std::string piece;
    std::size_t pos = 0;
    while (pos < text.size()) {
        piece.clear();
        char32_t codePoint = 0;
        std::size_t length = DecodeUtf8Sequence(text, pos, codePoint);
        // Length 0 marks an invalid sequence: only its first byte is escaped and skipped, and
        // decoding resumes at the next byte.
        if (length == 0) {
            AppendByteEscape(piece, static_cast<unsigned char>(text[pos]));
            length = 1;
        } else if (codePoint < 0x20 || codePoint == 0x7F) {
            AppendByteEscape(piece, static_cast<unsigned char>(codePoint));
        } else if (IsHiddenCodePoint(codePoint)) {
            AppendCodePointEscape(piece, codePoint);
        } else {
            piece.assign(text.substr(pos, length));
        }
        // Whole characters and whole escapes only.
        if (out.size() - start + piece.size() > limit) break;
        out += piece;
        pos += length;
    }
    // The note is added after the cut and may pass the limit; e.g. twelve "x" bytes with limit 10
    // keep ten and then get "... (kutta, 12 bytes)".
    if (pos < text.size()) out += "... (kutta, " + std::to_string(text.size()) + " bytes)";
}

std::string LogText(std::string_view text, std::size_t limit) {
    std::string out;
    AppendLogText(out, text, limit);
    return out;
}

}  // namespace tavlesrv
