#include "server/SearchText.h"

namespace tavlesrv {

std::string DecodeNorwegianLetters(std::string text) {
    struct Code {
        const char* hex;
        const char* letter;
    };
    static constexpr Code kCodes[] = {{"F8", "ø"}, {"D8", "Ø"}, {"E5", "å"},
                                      {"C5", "Å"}, {"E6", "æ"}, {"C6", "Æ"}};
    for (bool replaced = true; replaced;) {
        replaced = false;
        for (const Code& code : kCodes) {
            auto at = text.find(std::string("=") + code.hex);
            if (at == std::string::npos) at = text.find(std::string("%") + code.hex);
            if (at == std::string::npos) continue;
            text.replace(at, 3, code.letter);
            replaced = true;
        }
    }
    return text;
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
