/*
 * Decodes URL-encoded text into parameter lists and provides the lookups and log texts built on
 * them. Every decoded name, value and path goes through AppendDecodedBytes for the bytes and
 * DecodeInto for the charset. Secrets are masked in two forms: ParameterLogText checks decoded
 * names, and MaskQueryPasswords checks raw names after decoding them. Both decide through
 * IsSecretName.
 */
#include "RequestParameters.h"

#include <array>
#include <charconv>

#include "base/StringUtils.h"
#include "base/TextCodec.h"
#include "server/LogText.h"

namespace tavlesrv {

namespace {

// Parameters whose values never stand in the log: the account's password and document codes.
constexpr std::array<std::string_view, 2> kSecretNames = {"password", "pwd"};
// Written in place of a hidden value by both log helpers.
constexpr std::string_view kMask = "***";
// The parameter lines of one request together; the rest are only counted.
constexpr std::size_t kParameterLogLimit = 16 * 1024;

// -1 marks a character that is not a hex digit, which leaves the escape as written.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends the bytes of percent-encoded text to out, without NUL bytes. Returns whether any
// byte above 0x7F was appended, so pure ASCII skips the charset step.
bool AppendDecodedBytes(std::string& out, std::string_view in, bool plusIsBlank) {
    bool high = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        // At least three characters must remain, so "%4" at the end keeps its "%" as a plain byte.
        if (c == '%' && in.size() - i >= 3) {
            const int hi = HexValue(in[i + 1]);
            const int lo = HexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // Example: "%C3" gives 12*16+3 = 195, the byte 0xC3. i then skips the two digits.
                c = static_cast<char>(hi * 16 + lo);
                i += 2;
            }
        } else if (c == '+' && plusIsBlank) {
            c = ' ';
        }
        // Literal NUL bytes are dropped as well as decoded ones.
        if (c == '\0') continue;
        high |= static_cast<unsigned char>(c) >= 0x80;
        out += c;
    }
    return high;
}

// Percent-decodes in and reads the bytes in the charset, giving UTF-8 text.
void DecodeInto(std::string& out, std::string_view in, bool plusIsBlank, ParameterCharset charset) {
    // Decoding never yields more bytes than the encoded text, so this one reservation covers the
    // byte step.
    out.reserve(in.size());
    if (!AppendDecodedBytes(out, in, plusIsBlank)) return;
    if (charset == ParameterCharset::Windows1252) {
        out = Cp1252ToUtf8(out);
    } else {
        // Valid UTF-8 comes back unchanged; each stray byte becomes its Windows-1252 letter.
        out = CodePointsToUtf8(Utf8ToCodePoints(out));
    }
}

bool IsSecretName(std::string_view name) {
    for (const std::string_view secret : kSecretNames)
        if (EqualsIgnoreCase(name, secret)) return true;
    return false;
}

bool IsRawSecretName(std::string_view rawName) {
    // Decoded before comparing, so "pass%77ord" or "PWD" is caught like GetParam sees it.
    std::string name;
    // With "+" read as a blank, so "pass+word" does not match.
    AppendDecodedBytes(name, rawName, true);
    return IsSecretName(name);
}

// Calls piece(text) for each "&"-separated piece of a non-empty text, empty pieces included.
template <typename Function>
void ForEachPiece(std::string_view text, Function piece) {
    if (text.empty()) return;
    std::size_t pos = 0;
    // "<=" lets a final empty piece through: "a&" gives "a" and "".
    while (pos <= text.size()) {
        std::size_t end = text.find('&', pos);
        if (end == std::string_view::npos) end = text.size();
        piece(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

}  // namespace

void AppendParameters(ParameterList& list, std::string_view encoded, ParameterCharset charset) {
    ForEachPiece(encoded, [&](std::string_view piece) {
        const std::size_t equals = piece.find('=');
        // Added before decoding, so every piece, even an empty one, yields a parameter. An empty
        // piece gives a bare parameter with an empty name.
        Parameter& parameter = list.emplace_back();
        DecodeInto(parameter.name, piece.substr(0, equals), true, charset);
        if (equals != std::string_view::npos)
            DecodeInto(parameter.value, piece.substr(equals + 1), true, charset);
        else
            parameter.bare = true;
    });
}

ParameterCharset CharsetOf(std::string_view contentType) {
    constexpr std::array<std::string_view, 8> kWindows1252Names = {
        "iso-8859-1", "iso8859-1", "iso_8859-1",   "latin1",
        "latin-1",    "l1",        "windows-1252", "cp1252"};
    // Only text after the first ";" is searched, so a value without one gives Utf8.
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        const std::size_t next = contentType.find(';', pos + 1);
        // When next is npos, the length wraps to a huge value and substr stops at the end, taking
        // the rest.
        const std::string_view parameter = contentType.substr(pos + 1, next - pos - 1);
        pos = next;
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        if (!EqualsIgnoreCase(TrimBlanks(parameter.substr(0, equals)), "charset")) continue;
        std::string_view value = TrimBlanks(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        for (const std::string_view name : kWindows1252Names)
            if (EqualsIgnoreCase(value, name)) return ParameterCharset::Windows1252;
        // The first charset parameter decides, and a later one is never read. Example:
        // "text/plain; charset=\"Latin1\"" loses its quotes and gives Windows1252.
        return ParameterCharset::Utf8;
    }
    return ParameterCharset::Utf8;
}

std::string DecodePath(std::string_view rawPath) {
    std::string path;
    DecodeInto(path, rawPath, false, ParameterCharset::Utf8);
    return path;
}

std::string GetParam(const ParameterList& list, std::string_view name) {
    // Returns a copy. Parameters with the same name after the first are never seen.
    for (const Parameter& parameter : list)
        if (EqualsIgnoreCase(parameter.name, name)) return parameter.value;
    return {};
}

std::optional<std::int32_t> DecimalValue(std::string_view text) {
    // Only blanks and tabs are skipped before the sign.
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    // from_chars takes a minus but no plus; a plus must still be followed by a digit.
    if (text.front() == '+') {
        text.remove_prefix(1);
        // Refuses "+-5" and a lone "+", which would otherwise let from_chars read a minus after
        // the plus.
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Values outside 32 bits give result_out_of_range, and a trailing blank leaves stop short of
    // end.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string ParameterLogText(const ParameterList& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Checked before each parameter, so the text can pass the limit by one parameter's line.
        // With 20 parameters and the limit reached before the 16th, the line says 5 remain.
        if (text.size() >= kParameterLogLimit) {
            text += "... (kutta, " + std::to_string(list.size() - i) + " parametrar til)\r\n";
            break;
        }
        const Parameter& parameter = list[i];
        AppendLogText(text, parameter.name);
        if (parameter.bare) {
            text += "\r\n";
            continue;
        }
        text += '=';
        // An empty secret value is written as is ("pwd="); only content is hidden.
        if (!parameter.value.empty() && IsSecretName(parameter.name)) {
            text += kMask;
        } else {
            AppendLogText(text, parameter.value);
        }
        text += "\r\n";
    }
    return text;
}

std::string MaskQueryPasswords(std::string_view rawQuery) {
    std::string masked;
    masked.reserve(rawQuery.size());
    std::size_t pos = 0;
    while (pos <= rawQuery.size()) {
        std::size_t end = rawQuery.find('&', pos);
        if (end == std::string_view::npos) end = rawQuery.size();
        const std::string_view piece = rawQuery.substr(pos, end - pos);
        const std::size_t equals = piece.find('=');
        // A piece without "=", or with nothing after it, is copied unchanged.
        if (equals != std::string_view::npos && equals + 1 < piece.size() &&
            IsRawSecretName(piece.substr(0, equals))) {
            masked.append(piece.substr(0, equals + 1));
            masked += kMask;
        } else {
            masked.append(piece);
        }
        // Separators are written only between pieces, so trailing or doubled "&" survive as sent.
        // For example, "user=a&pwd=x%41" becomes "user=a&pwd=***".
        if (end < rawQuery.size()) masked += '&';
        pos = end + 1;
    }
    return masked;
}

}  // namespace tavlesrv
