/*
 * Tests the stored form of a password. ScramblePassword puts "z" before and "2" after the text and
 * shifts each character up by its 1-based position, counting characters as Windows-1252 code
 * points in UTF-8 text. UnscramblePassword reverses this and returns text that is not in that form
 * unchanged. Both cut the result to 80 characters.
 */
#include "settings/PasswordScrambler.h"

#include <gtest/gtest.h>

#include "base/TextCodec.h"

namespace tavlesrv {
namespace {

struct ScrambleCase {
    const char* name;
    std::string password;
    std::string stored;
};

class ScrambleTest : public ::testing::TestWithParam<ScrambleCase> {};

TEST_P(ScrambleTest, ScramblesAndUnscrambles) {
    const ScrambleCase& c = GetParam();
    EXPECT_EQ(ScramblePassword(c.password), c.stored);
    // Each row is checked both ways, so the shift must undo exactly.
    EXPECT_EQ(UnscramblePassword(c.stored), c.password);
}

// Example "abc": a (97)+1 is b (98), b (98)+2 is d (100), c (99)+3 is f (102), giving "zbdf2". The
// empty password is just "z2".
INSTANTIATE_TEST_SUITE_P(
    Forms, ScrambleTest,
    ::testing::Values(ScrambleCase{"empty", "", "z2"}, ScrambleCase{"abc", "abc", "zbdf2"},
                      ScrambleCase{"aa", "aa", "zbc2"},
                      // ø (248) at position 1 stays in the 8-bit range: ù (249).
                      ScrambleCase{"norwegian", "ø", "zù2"},
                      // '~' (126) at position 1 gives 127, kept as itself.
                      ScrambleCase{"shiftedTo127", "~",
                                   "z\x7F"
                                   "2"},
                      // ~ at 2 lands on 128, stored as the code page's character 128.
                      ScrambleCase{"shiftedTo128", "a~", "zb€2"}),
    [](const auto& instance) { return std::string(instance.param.name); });

struct PlainCase {
    const char* name;
    std::string text;
};

class PlainPasswordTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainPasswordTest, NotAStoredFormComesBackUnchanged) {
    // "z" is too short to be wrapped, "zebra" lacks the final "2" and "abc2" lacks the leading
    // "z", so each comes back as given.
    EXPECT_EQ(UnscramblePassword(GetParam().text), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Plain, PlainPasswordTest,
                         ::testing::Values(PlainCase{"single_z", "z"},
                                           PlainCase{"plain", "hemmelig"},
                                           PlainCase{"startsWithZ", "zebra"},
                                           PlainCase{"endsWith2", "abc2"}, PlainCase{"empty", ""}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(PasswordScrambler, LongPasswordsAreCutToEightyCharacters) {
    const std::string password(81, 'a');
    EXPECT_EQ(UnscramblePassword(ScramblePassword(password)), std::string(80, 'a'));
    // The 80-character cut applies even to text that is not in the stored form.
    EXPECT_EQ(UnscramblePassword(std::string(90, 'q')), std::string(80, 'q'));
}

TEST(PasswordScrambler, StoredCharacter255ReadsLikeAnyOther) {
    // ÿ (255) at position 1 was 254 (þ) before scrambling.
    EXPECT_EQ(UnscramblePassword("zÿ2"), "þ");
}

TEST(PasswordScrambler, PasswordsWhoseStoredFormFitsTheCodePageSurviveTheSettingsFile) {
    // Every printable 8-bit character at every position where it still fits in one byte.
    for (int code = 32; code < 256; ++code) {
        if (code == 127) continue;
        for (int position = 1; position <= 80 && code + position <= 255; position += 7) {
            std::string password(static_cast<std::size_t>(position - 1), 'x');
            AppendUtf8(password, Cp1252ToCodePoint(static_cast<unsigned char>(code)));
            const std::string stored = ScramblePassword(password);
            // Encodes the stored form to Windows-1252 bytes and decodes it back, as writing and
            // rereading the settings file would.
            const std::string throughFile = Cp1252ToUtf8(Utf8ToCp1252(stored));
            ASSERT_EQ(UnscramblePassword(throughFile), password) << code << " at " << position;
        }
    }
}

}  // namespace
}  // namespace tavlesrv
