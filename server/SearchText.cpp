#include "server/SearchText.h"

namespace tavlesrv {

std::string DecodeNorwegianLetters(std::string text) {
    // One pass from the left: a code is three ASCII characters and a letter put in its place
    // is non-ASCII, so no replacement can make or break another code, and the result is the
    // same as replacing code after code until none is left.
    auto letter = [](char high, char low) -> const char* {
        if (low == '8') return high == 'F' ? "ø" : high == 'D' ? "Ø" : nullptr;
        if (low == '5') return high == 'E' ? "å" : high == 'C' ? "Å" : nullptr;
        if (low == '6') return high == 'E' ? "æ" : high == 'C' ? "Æ" : nullptr;
        return nullptr;
    };
    std::size_t at = text.find_first_of("=%");
    if (at == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    out.append(text, 0, at);
    while (at < text.size()) {
        const char c = text[at];
        if ((c == '=' || c == '%') && at + 2 < text.size()) {
            if (const char* found = letter(text[at + 1], text[at + 2])) {
                out += found;
                at += 3;
                continue;
            }
        }
        out += c;
        ++at;
    }
    return out;
}

std::string SwapDateOrder(std::string_view text, char separator) {
    // Characters from..from+count-1 counted from 1, as far as the text reaches: a short text
    // is rearranged as far as it goes ("05.12" gives ".12.05").
    const auto chars = [text](std::size_t from, std::size_t count) {
        return from - 1 < text.size() ? std::string(text.substr(from - 1, count)) : std::string();
    };
    const std::string tail = text.size() > 10 ? std::string(text.substr(10)) : std::string();
    const auto first = text.find(separator);
    const std::string sep(1, separator);
    if (first == 2) return chars(7, 4) + sep + chars(4, 2) + sep + chars(1, 2) + tail;
    if (first == 4) return chars(9, 2) + sep + chars(6, 2) + sep + chars(1, 4) + tail;
    return std::string(text);
}

}  // namespace tavlesrv
