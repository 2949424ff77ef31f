/*
 * Checks the request-parameter helpers: AppendParameters splits and decodes a query or form body
 * in UTF-8 or Windows-1252 mode, GetParam looks names up, CharsetOf picks the mode from a
 * Content-Type, and ParameterLogText builds the masked, escaped and size-bounded log text. It also
 * covers DecimalValue's strict integer reading, MaskQueryPasswords on raw query text and
 * DecodePath. Most cases are table-driven; a final randomized run feeds the same inputs to the
 * decoders and the masker and requires valid UTF-8 without NUL bytes.
 */
#include "server/RequestParameters.h"

#include <gtest/gtest.h>

#include <random>

#include "base/TextCodec.h"

namespace tavlesrv {

// Readable failure messages for parameter lists.
void PrintTo(const Parameter& p, std::ostream* os) {
    *os << p.name << (p.bare ? "" : "=") << p.value;
}

namespace {

// Valid UTF-8 is exactly what survives a decode that maps stray bytes to letters.
bool IsValidUtf8(const std::string& text) {
    return CodePointsToUtf8(Utf8ToCodePoints(text)) == text;
}

// name becomes the test's suffix; expected lists only the entries this input should add.
struct EncodedCase {
    const char* name;
    std::string_view encoded;
    ParameterCharset charset;
    ParameterList expected;
};

class AppendParametersTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(AppendParametersTest, SplitsAndDecodes) {
    const EncodedCase& c = GetParam();
    // The list starts with one entry so the test shows that AppendParameters appends after
    // existing entries and keeps them.
    ParameterList list{{"before", "kept"}};
    AppendParameters(list, c.encoded, c.charset);
    ParameterList expected{{"before", "kept"}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(list, expected);
}

constexpr auto kUtf8 = ParameterCharset::Utf8;
constexpr auto kCp1252 = ParameterCharset::Windows1252;

// A third member of true marks a bare piece that had no '='. In these cases '+' is a blank in
// names and values while %2B gives '+', and hex escapes work in either case. In UTF-8 mode a byte
// that starts no valid sequence is read as a Windows-1252 letter (%F8 gives ø), but in
// Windows-1252 mode every byte is one letter (%C3%A6 gives two). Malformed escapes stay literal
// ("%%41" gives "%A"), the first '=' splits, an escaped '=' never does, empty pieces are kept and
// NUL bytes are dropped.
INSTANTIATE_TEST_SUITE_P(
    Texts, AppendParametersTest,
    ::testing::Values(
        EncodedCase{"plain", "a=1&b=2", kUtf8, {{"a", "1"}, {"b", "2"}}},
        EncodedCase{"plusIsBlank", "text=x+y+%2B", kUtf8, {{"text", "x y +"}}},
        EncodedCase{"plusInName", "a+b=1", kUtf8, {{"a b", "1"}}},
        EncodedCase{"utf8Letter", "c=%C3%A6%c3%b8", kUtf8, {{"c", "æø"}}},
        EncodedCase{"rawUtf8", "c=blåbær", kUtf8, {{"c", "blåbær"}}},
        EncodedCase{"strayByteInUtf8IsCp1252", "c=%F8l", kUtf8, {{"c", "øl"}}},
        EncodedCase{"strayByteAmongUtf8", "c=%C3%A6%E5", kUtf8, {{"c", "æå"}}},
        EncodedCase{"cp1252Charset", "c=%E6%80", kCp1252, {{"c", "æ€"}}},
        EncodedCase{"cp1252ReadsUtf8BytesAsTwoLetters", "c=%C3%A6", kCp1252, {{"c", "Ã¦"}}},
        EncodedCase{"escapedSeparatorsStayInValue", "q=a%26b%3Dc", kUtf8, {{"q", "a&b=c"}}},
        EncodedCase{"invalidEscapesKept",
                    "a=%zz&b=%4&c=100%&d=%%41",
                    kUtf8,
                    {{"a", "%zz"}, {"b", "%4"}, {"c", "100%"}, {"d", "%A"}}},
        EncodedCase{"emptyPiecesKept",
                    "&&a=1&&b=2&",
                    kUtf8,
                    {{"", "", true},
                     {"", "", true},
                     {"a", "1"},
                     {"", "", true},
                     {"b", "2"},
                     {"", "", true}}},
        EncodedCase{"noEqualsIsABareName", "flag&x=", kUtf8, {{"flag", "", true}, {"x", ""}}},
        EncodedCase{"escapedEqualsIsNoSeparator", "a%3Db", kUtf8, {{"a=b", "", true}}},
        EncodedCase{"emptyName", "=v", kUtf8, {{"", "v"}}},
        EncodedCase{"firstEqualsSplits", "a=b=c", kUtf8, {{"a", "b=c"}}},
        EncodedCase{"nulDropped", "f%00ile=x%00.pdf", kUtf8, {{"file", "x.pdf"}}},
        EncodedCase{"empty", "", kUtf8, {}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// GetParam ignores case and returns the first match, so the body appended first wins over the
// query; an absent name or a mere prefix ("tex") gives "".
TEST(RequestParameters, FormFieldsComeBeforeQueryFieldsAndNamesIgnoreCase) {
    ParameterList list;
    AppendParameters(list, "text=fra+skjema", kUtf8);  // the posted body
    AppendParameters(list, "TEXT=fra+adresse&DAYS=7&User=ola", kUtf8);
    EXPECT_EQ(GetParam(list, "text"), "fra skjema");
    EXPECT_EQ(GetParam(list, "days"), "7");
    EXPECT_EQ(GetParam(list, "USER"), "ola");
    EXPECT_EQ(GetParam(list, "pwd"), "");
    EXPECT_EQ(GetParam(list, "tex"), "");
}

struct CharsetCase {
    std::string_view contentType;
    ParameterCharset expected;
};

class CharsetOfTest : public ::testing::TestWithParam<CharsetCase> {};

// Windows-1252 is chosen only for a charset parameter naming ISO-8859-1, latin1, Windows-1252 or
// cp1252, in any case, quoted or with spaces around "=". UTF-8 is chosen for iso-8859-15, a
// missing charset, or a bare "iso-8859-1" without "charset=".
TEST_P(CharsetOfTest, Windows1252OnlyForItsNames) {
    EXPECT_EQ(CharsetOf(GetParam().contentType), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ContentTypes, CharsetOfTest,
    ::testing::Values(CharsetCase{"application/x-www-form-urlencoded; charset=ISO-8859-1", kCp1252},
                      CharsetCase{"application/x-www-form-urlencoded;charset=latin1", kCp1252},
                      CharsetCase{"application/x-www-form-urlencoded; Charset=\"Windows-1252\"",
                                  kCp1252},
                      CharsetCase{"text/plain; format=flowed; CHARSET = cp1252 ", kCp1252},
                      CharsetCase{"application/x-www-form-urlencoded; charset=UTF-8", kUtf8},
                      CharsetCase{"application/x-www-form-urlencoded", kUtf8},
                      CharsetCase{"application/x-www-form-urlencoded; charset=iso-8859-15", kUtf8},
                      CharsetCase{"iso-8859-1", kUtf8}, CharsetCase{"", kUtf8}));

// Only a name equal to "password", in any case, with a non-empty value is masked; an empty value
// stays empty, "passwords" is shown, and every line ends in CRLF.
TEST(RequestParameters, LogTextListsEveryLineAndMasksPasswords) {
    const ParameterList list{{"user", "ola"},   {"Password", "hemmeleg"}, {"days", ""},
                             {"PASSWORD", "x"}, {"password", ""},         {"passwords", "y"}};
    EXPECT_EQ(ParameterLogText(list),
              "user=ola\r\nPassword=***\r\ndays=\r\nPASSWORD=***\r\npassword=\r\n"
              "passwords=y\r\n");
    EXPECT_EQ(ParameterLogText({}), "");
}

// Each line is the piece as sent: no "=" added to a bare name, an empty piece an empty line.
TEST(RequestParameters, LogTextShowsBareNamesAndEmptyPiecesAsTheyStand) {
    ParameterList list;
    AppendParameters(list, "foo&a=1&&b=&password&pwd", kUtf8);
    // The bare "password" has no value to hide, so it is logged as sent, just like "pwd".
    EXPECT_EQ(ParameterLogText(list), "foo\r\na=1\r\n\r\nb=\r\npassword\r\npwd\r\n");
    EXPECT_EQ(GetParam(list, "foo"), "");
    EXPECT_EQ(GetParam(list, "a"), "1");
}

struct DecimalCase {
    std::string_view text;
    std::optional<std::int32_t> value;
};

class DecimalValueTest : public ::testing::TestWithParam<DecimalCase> {};

// Accepts leading blanks or tabs, one optional sign and decimal digits within int32. It rejects
// trailing blanks, a blank after the sign, two signs, a lone sign, hex, exponents and fractions.
// The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit in int.
TEST_P(DecimalValueTest, ReadsSignedDecimalText) {
    EXPECT_EQ(DecimalValue(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalValueTest,
    ::testing::Values(DecimalCase{"13", 13}, DecimalCase{"+13", 13}, DecimalCase{" 13", 13},
                      DecimalCase{"  +13", 13}, DecimalCase{"\t-13", -13}, DecimalCase{"-0", 0},
                      DecimalCase{"007", 7}, DecimalCase{"2147483647", 2147483647},
                      DecimalCase{"-2147483648", -2147483647 - 1},
                      DecimalCase{"2147483648", std::nullopt}, DecimalCase{"13 ", std::nullopt},
                      DecimalCase{"+ 13", std::nullopt}, DecimalCase{"+-13", std::nullopt},
                      DecimalCase{"++13", std::nullopt}, DecimalCase{"+", std::nullopt},
                      DecimalCase{"-", std::nullopt}, DecimalCase{"", std::nullopt},
                      DecimalCase{" ", std::nullopt}, DecimalCase{"0x1F", std::nullopt},
                      DecimalCase{"1e3", std::nullopt}, DecimalCase{"1.0", std::nullopt},
                      DecimalCase{"abc", std::nullopt}));

TEST(RequestParameters, LogTextMasksCodesAndEscapesEachNameAndValue) {
    // "pwd" is masked like "password", and CR, LF and ESC are escaped in names as well as values.
    const ParameterList list{{"pwd", "kode1"}, {"PWD", ""}, {"pwds", "z"}, {"a\r\nb", "c\x1b[0m"}};
    EXPECT_EQ(ParameterLogText(list), "pwd=***\r\nPWD=\r\npwds=z\r\na\\r\\nb=c\\x1b[0m\r\n");
}

// Many long values: each is cut, and past about 16 KiB the rest are only counted.
TEST(RequestParameters, LogTextOfManyLongValuesIsBounded) {
    const ParameterList list(100, Parameter{"t", std::string(5000, 'x')});
    // Each value is cut to 2048 bytes plus a note, making a 2075-byte line (2 + 2048 + 23 + 2).
    const std::string line = "t=" + std::string(2048, 'x') + "... (kutta, 5000 bytes)\r\n";
    std::string expected;
    while (expected.size() < 16 * 1024) expected += line;
    const std::size_t shown = expected.size() / line.size();
    // With 8 lines shown, the trailer counts the other 92 parameters.
    expected += "... (kutta, " + std::to_string(100 - shown) + " parametrar til)\r\n";
    EXPECT_EQ(ParameterLogText(list), expected);
    // With exactly 8 parameters nothing is left over, so no trailer line is added.
    EXPECT_EQ(ParameterLogText(ParameterList(8, Parameter{"t", std::string(5000, 'x')})), [&] {
        std::string all;
        for (int i = 0; i < 8; ++i) all += line;
        return all;
    }());
}

struct QueryCase {
    std::string_view raw;
    std::string_view masked;
};

class MaskQueryTest : public ::testing::TestWithParam<QueryCase> {};

// Works on the raw query: names are decoded before comparing (pass%77ord, p%77d) but kept as sent.
// A value up to the next '&' is replaced even when it holds '='. Empty values, bare names, longer
// names and empty pieces stay untouched.
TEST_P(MaskQueryTest, HidesPasswordValuesOnly) {
    EXPECT_EQ(MaskQueryPasswords(GetParam().raw), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, MaskQueryTest,
    ::testing::Values(QueryCase{"user=a&password=secret&x=1", "user=a&password=***&x=1"},
                      QueryCase{"PASSWORD=s", "PASSWORD=***"},
                      QueryCase{"pass%77ord=s%20t&a=b", "pass%77ord=***&a=b"},
                      QueryCase{"password=a=b&password=c", "password=***&password=***"},
                      QueryCase{"user=ola&days=7", "user=ola&days=7"},
                      QueryCase{"password", "password"}, QueryCase{"password=", "password="},
                      QueryCase{"passwords=x&mypassword=y", "passwords=x&mypassword=y"},
                      QueryCase{"&&password=x&", "&&password=***&"}, QueryCase{"", ""},
                      QueryCase{"id=3&pwd=kode1&PWD=k&p%77d=k", "id=3&pwd=***&PWD=***&p%77d=***"},
                      QueryCase{"pwd=&pwds=x&pw=y", "pwd=&pwds=x&pw=y"}));

struct PathCase {
    std::string_view raw;
    std::string_view decoded;
};

class DecodePathTest : public ::testing::TestWithParam<PathCase> {};

// Unlike query decoding, '+' stays '+'; %2F becomes a real slash, a stray byte is read as
// Windows-1252, NUL is dropped and malformed escapes stay literal.
TEST_P(DecodePathTest, DecodesEscapesButKeepsPlus) {
    EXPECT_EQ(DecodePath(GetParam().raw), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Paths, DecodePathTest,
                         ::testing::Values(PathCase{"/a%20b/%C3%A6", "/a b/æ"},
                                           PathCase{"/c++/a+b.txt", "/c++/a+b.txt"},
                                           PathCase{"/a%2Fb", "/a/b"},
                                           PathCase{"/%E6rlig.pdf", "/ærlig.pdf"},
                                           PathCase{"/x%00.png", "/x.png"},
                                           PathCase{"/%zz%4", "/%zz%4"}, PathCase{"", ""}));

TEST(RequestParameters, RandomInputNeverBreaksAndAlwaysGivesValidUtf8) {
    // Bytes weighted towards the characters the decoder acts on.
    constexpr std::string_view kMarked = "%&=+0123456789abcdefABCDEF\xC3\xE6\xF8\x80\xED";
    // The fixed seed makes every run draw the same 20000 inputs, so a failure can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, kMarked.size() - 1);
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        for (std::size_t i = length(random); i > 0; --i)
            input += byte(random) < 128 ? kMarked[pick(random)] : static_cast<char>(byte(random));

        ParameterList list;
        // Odd rounds decode as UTF-8 and even rounds as Windows-1252, so both modes see the same
        // kind of input.
        AppendParameters(list, input, round % 2 ? kUtf8 : kCp1252);
        for (const Parameter& p : list) {
            ASSERT_TRUE(IsValidUtf8(p.name) && IsValidUtf8(p.value)) << "input: " << input;
            ASSERT_EQ(p.name.find('\0'), std::string::npos);
            ASSERT_EQ(p.value.find('\0'), std::string::npos);
        }
        const std::string path = DecodePath(input);
        ASSERT_TRUE(IsValidUtf8(path)) << "input: " << input;
        ASSERT_EQ(path.find('\0'), std::string::npos);
        std::string value = input;
        // '&' is removed because it would end the password value and start a new piece; anything
        // else, '=' included, must be masked whole.
        std::erase(value, '&');
        if (!value.empty()) {
            ASSERT_EQ(MaskQueryPasswords("password=" + value), "password=***");
        }
    }
}

}  // namespace
}  // namespace tavlesrv
