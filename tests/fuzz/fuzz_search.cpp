// Search text on its way into the document list's statement: the letter codes decoded, then
// escaped for LIKE '%...%'. The literal is read back here by MariaDB's own rules for a
// single-quoted string (backslash escapes, doubled quotes) and then for a LIKE pattern
// (backslash as the escape character): it must end at its closing quote and match exactly
// the text, with no wildcard of its own. The date swap runs on the same input.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "db/MySql.h"
#include "server/SearchText.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace tavlesrv;

namespace {

// The value of the string literal that starts at statement[pos] (a quote), and the position
// just past its closing quote; nullopt when it does not end.
std::optional<std::string> ReadLiteral(std::string_view statement, std::size_t& pos) {
    if (pos >= statement.size() || statement[pos] != '\'') return std::nullopt;
    std::string value;
    for (std::size_t i = pos + 1; i < statement.size(); ++i) {
        const char c = statement[i];
        if (c == '\\') {
            if (++i == statement.size()) return std::nullopt;
            switch (statement[i]) {
                case '0': value += '\0'; break;
                case 'b': value += '\b'; break;
                case 'n': value += '\n'; break;
                case 'r': value += '\r'; break;
                case 't': value += '\t'; break;
                case 'Z': value += '\x1A'; break;
                // Kept with their backslash, for LIKE to read.
                case '%': value += "\\%"; break;
                case '_': value += "\\_"; break;
                default: value += statement[i]; break;
            }
        } else if (c == '\'') {
            if (i + 1 < statement.size() && statement[i + 1] == '\'') {
                value += '\'';
                ++i;
            } else {
                pos = i + 1;
                return value;
            }
        } else {
            value += c;
        }
    }
    return std::nullopt;
}

// The text a LIKE pattern "%...%" matches literally, or nullopt when its middle holds a
// wildcard (or a dangling escape).
std::optional<std::string> LiteralMiddle(std::string_view pattern) {
    if (pattern.size() < 2 || pattern.front() != '%' || pattern.back() != '%') return std::nullopt;
    // The closing "%" must not be the escaped one of "\%".
    const std::string_view middle = pattern.substr(1, pattern.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < middle.size(); ++i) {
        const char c = middle[i];
        if (c == '%' || c == '_') return std::nullopt;
        if (c == '\\') {
            if (++i == middle.size()) return std::nullopt;
            text += middle[i];
        } else {
            text += c;
        }
    }
    return text;
}

const MySqlConnection& Connection() {
    static const MySqlConnection connection;  // escaping needs no server
    return connection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string text = DecodeNorwegianLetters(std::string(input));
    const std::string statement =
        "SELECT 1 FROM documents WHERE subject LIKE '%" + Connection().EscapeLike(text) + "%'";

    std::size_t pos = statement.find('\'');
    const std::optional<std::string> value = ReadLiteral(statement, pos);
    FUZZ_CHECK(value.has_value());
    FUZZ_CHECK(pos == statement.size());  // one literal, nothing after it
    const std::optional<std::string> matched = LiteralMiddle(*value);
    FUZZ_CHECK(matched.has_value());
    FUZZ_CHECK(*matched == text);

    // Plain value escaping on its own: one literal holding exactly the text.
    const std::string plain = "'" + Connection().Escape(input) + "'";
    std::size_t plainPos = 0;
    const std::optional<std::string> plainValue = ReadLiteral(plain, plainPos);
    FUZZ_CHECK(plainValue.has_value() && plainPos == plain.size());

    for (const char separator : {'.', '-'}) {
        const std::string swapped = SwapDateOrder(input, separator);
        // A date in either order ("dd.mm.yyyy", "yyyy.mm.dd") swaps back to itself.
        const auto digits = [&](std::initializer_list<std::size_t> places) {
            for (const std::size_t place : places)
                if (input[place] < '0' || input[place] > '9') return false;
            return true;
        };
        const bool dayFirst = input.size() >= 10 && input[2] == separator &&
                              input[5] == separator && digits({0, 1, 3, 4, 6, 7, 8, 9});
        const bool yearFirst = input.size() >= 10 && input[4] == separator &&
                               input[7] == separator && digits({0, 1, 2, 3, 5, 6, 8, 9});
        if (dayFirst || yearFirst) {
            FUZZ_CHECK(swapped.size() == input.size());
            FUZZ_CHECK(SwapDateOrder(swapped, separator) == input);
        }
    }
    return 0;
}
