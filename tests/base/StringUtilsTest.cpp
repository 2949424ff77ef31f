/*
 * Checks case-insensitive comparison, the hash and equality pair used for case-insensitive maps,
 * and trimming with chosen blank sets. Case folding covers ASCII letters and the Windows-1252
 * letters beyond ASCII, written in UTF-8, but not the punctuation next to them.
 */
#include "base/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace tavlesrv {
namespace {

TEST(StringUtils, EqualsIgnoreCase) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // × and ÷ sit where a capital and small letter pair would be, yet they do not match; "a-b"
    // against "a_b" shows that punctuation is compared exactly.
    const Case cases[] = {
        {"Servername", "SERVERNAME", true},
        {"chunked", "Chunked", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"a-b", "a_b", false},
        // The Windows-1252 letters beyond ASCII, written in UTF-8.
        {"ARBEID_SYKEL\u00D8NNSKONTO", "Arbeid_Sykel\u00F8nnskonto", true},
        {"\u0160\u0152\u017D\u0178", "\u0161\u0153\u017E\u00FF", true},
        {"\u00D7", "\u00F7", false},
        // '@' and '`' sit next to the letters; they are not letters.
        {"@", "`", false},
        {"[", "{", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(StartsWithIgnoreCase("HTTPS://host", "https://"));
    EXPECT_FALSE(StartsWithIgnoreCase("http", "https://"));
}

TEST(StringUtils, CaseInsensitiveMapFindsEveryCasing) {
    // The hash must give the same value for keys that differ only in case, or a lookup would
    // search the wrong bucket even though CaseInsensitiveEqual would match.
    std::unordered_map<std::string, int, CaseInsensitiveHash, CaseInsensitiveEqual> map;
    map["FIRMA_SQL"] = 1;
    map["\u00C6RE"] = 2;
    EXPECT_EQ(map.count(std::string_view("\u00E6re")), 1u);
    EXPECT_EQ(map.count(std::string_view("firma_sql")), 1u);
    EXPECT_EQ(map.count(std::string_view("Firma_Sql")), 1u);
    EXPECT_EQ(map.count(std::string_view("FIRMA-SQL")), 0u);
}

TEST(StringUtils, TrimBlanks) {
    struct Case {
        std::string_view text, blanks, trimmed;
    };
    // kBlanks holds space and tab but not CR or LF, so the second case is left as it is;
    // kWhiteSpace also trims CR and LF; any other set, such as "-", works the same way.
    const Case cases[] = {
        {"  a b \t", kBlanks, "a b"},
        {"\r\n a \r\n", kBlanks, "\r\n a \r\n"},
        {"\r\n a \r\n", kWhiteSpace, "a"},
        {" \t ", kBlanks, ""},
        {"", kBlanks, ""},
        {"x", kBlanks, "x"},
        {"--x--", "-", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.text, c.blanks), c.trimmed) << c.text;
}

}  // namespace
}  // namespace tavlesrv
