#include "server/SafeFileName.h"

#include <gtest/gtest.h>

namespace tavlesrv {
namespace {

struct NameCase {
    const char* name;
    std::string input;
    std::string expected;
};

class SafeFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNameTest, ReplacesEachDisallowedCharacterByOneUnderscore) {
    EXPECT_EQ(SafeFileName(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileNameTest,
    ::testing::Values(
        NameCase{"allowedAsciiKept", "Rapport_2024-01.v2.PDF", "Rapport_2024-01.v2.PDF"},
        NameCase{"blankAndHash", "a b#.pdf", "a_b_.pdf"},
        NameCase{"norwegianLettersKept", "æøå ÆØÅ.txt", "æøå_ÆØÅ.txt"},
        NameCase{"otherLatin1Letters", "éüÄö.txt", "____.txt"},
        NameCase{"cjkOneUnderscorePerCharacter", "日本.txt", "__.txt"},
        NameCase{"fourByteCharacter", "\xF0\x9F\x98\x80.png", "_.png"},
        NameCase{"folderSeparators", "a/b\\c", "a_b_c"},
        NameCase{"quotesAndControls", "\"x\";\r\n\t", "_x_____"},
        NameCase{"invalidBytesEach", "a\xF8\xE6.txt", "a__.txt"},
        NameCase{"cp1252Letter", "\xE5", "_"}, NameCase{"truncatedSequence", "x\xC3", "x_"},
        NameCase{"overlongSlash", "\xC0\xAF", "__"}, NameCase{"surrogate", "\xED\xA0\x80", "___"},
        NameCase{"nul", std::string("a\0b", 3), "a_b"}, NameCase{"empty", "", ""},
        NameCase{"dot", ".", "_"}, NameCase{"dotDot", "..", "__"},
        NameCase{"dotsOnly", "...", "___"}, NameCase{"dotsAroundName", "..a.", "..a."},
        NameCase{"long", std::string(300, 'x') + " " + std::string(100, 'y') + "æ.pdf",
                 std::string(300, 'x') + "_" + std::string(100, 'y') + "æ.pdf"}),
    [](const auto& instance) { return std::string(instance.param.name); });

class ControlCharacterTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ControlCharacterTest, EachControlCharacterBecomesOneUnderscore) {
    EXPECT_EQ(WithoutControlCharacters(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ControlCharacterTest,
    ::testing::Values(
        NameCase{"plainKept", "Rapport 2024 (endeleg).pdf", "Rapport 2024 (endeleg).pdf"},
        NameCase{"utf8Kept", "æøå \xE2\x82\xAC.txt", "æøå \xE2\x82\xAC.txt"},
        NameCase{"crLf", "a\r\nb.txt", "a__b.txt"},
        NameCase{"tabAndEscape", "\tx\x1b[31m.txt", "_x_[31m.txt"},
        NameCase{"nul", std::string("a\0b", 3), "a_b"},
        NameCase{"lastControlAndDelete", "\x1f\x7f\x20", "__ "},
        NameCase{"highBytesKept", "\x80\xff", "\x80\xff"}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace tavlesrv
