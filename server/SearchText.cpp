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
    const std::string tail = text.size() > 10 ? std::string(text.substr(10)) : std::string();
    const auto first = text.find(separator);
    const std::string sep(1, separator);
    if (first == 2 && text.size() >= 10)
        return std::string(text.substr(6, 4)) + sep + std::string(text.substr(3, 2)) + sep +
               std::string(text.substr(0, 2)) + tail;
    if (first == 4 && text.size() >= 10)
        return std::string(text.substr(8, 2)) + sep + std::string(text.substr(5, 2)) + sep +
               std::string(text.substr(0, 4)) + tail;
    return std::string(text);
}

}  // namespace tavlesrv
