#include "settings/PasswordScrambler.h"

#include "base/TextCodec.h"

namespace tavlesrv {

namespace {

constexpr std::size_t kMaxLength = 80;

// The character's code as the settings file sees it: its Windows-1252 byte when it has one.
char32_t FileCode(char32_t character) {
    const int byte = CodePointToCp1252(character);
    return byte >= 0 ? static_cast<char32_t>(byte) : character;
}

char32_t CharacterOfCode(char32_t code) {
    return code <= 0xFF ? Cp1252ToCodePoint(static_cast<unsigned char>(code)) : code;
}

}  // namespace

std::string ScramblePassword(std::string_view password) {
    std::u32string characters = Utf8ToCodePoints(password);
    if (characters.size() > kMaxLength) characters.resize(kMaxLength);
    std::u32string stored;
    stored.reserve(characters.size() + 2);
    stored += U'z';
    for (std::size_t i = 0; i < characters.size(); ++i)
        stored += CharacterOfCode(FileCode(characters[i]) + static_cast<char32_t>(i + 1));
    stored += U'2';
    return CodePointsToUtf8(stored);
}

std::string UnscramblePassword(std::string_view storedText) {
    std::u32string stored = Utf8ToCodePoints(storedText);
    if (stored.size() < 2 || stored.front() != U'z' || stored.back() != U'2') {
        // Not a stored form: a password written in plain text still works.
        if (stored.size() > kMaxLength) stored.resize(kMaxLength);
        return CodePointsToUtf8(stored);
    }
    std::u32string password;
    const std::size_t length = std::min(stored.size() - 2, kMaxLength);
    password.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t character = stored[i + 1];
        const char32_t code = FileCode(character);
        const char32_t position = static_cast<char32_t>(i + 1);
        // A stored character too small to have been shifted is not ours: keep it.
        password += code > position ? CharacterOfCode(code - position) : character;
    }
    return CodePointsToUtf8(password);
}

}  // namespace tavlesrv
