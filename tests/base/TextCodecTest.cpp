/*
 * Tests the conversions between UTF-8 and Windows-1252 text, and the detection, decoding and
 * encoding of files by their byte order mark.
 */
#include "base/TextCodec.h"

#include <gtest/gtest.h>

namespace tavlesrv {
namespace {

TEST(TextCodec, NorwegianLettersAndEuroRoundTripThroughWindows1252) {
    const std::string text = "Blåbærsyltetøy ÆØÅ € – “sitat”";
    const std::string bytes = Utf8ToCp1252(text);
    // The byte after \xE5 is written as its own escape because a hex escape would otherwise take
    // the following hex digit into it.
    EXPECT_EQ(bytes, "Bl\xE5\x62\xE6rsyltet\xF8y \xC6\xD8\xC5 \x80 \x96 \x93sitat\x94");
    EXPECT_EQ(Cp1252ToUtf8(bytes), text);
}

TEST(TextCodec, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // All 256 byte values are run through UTF-8 and back, so no byte may be lost or merged with
    // another.
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(TextCodec, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1252("Ж漢"), "??");
}

TEST(TextCodec, InvalidUtf8BytesAreKeptAsCodePageBytes) {
    // A stray Latin-1 byte inside otherwise UTF-8 text.
    EXPECT_EQ(Utf8ToCp1252("a\xF8"
                           "b"),
              "a\xF8"
              "b");
    // A byte that is not valid UTF-8 is read as the code page character, not dropped.
    EXPECT_EQ(CodePointsToUtf8(Utf8ToCodePoints("\xF8")), "ø");
}

struct FileCase {
    const char* name;
    std::string bytes;
    FileEncoding encoding;
    std::string text;
};

class FileEncodingTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileEncodingTest, DetectsDecodesAndEncodesBackWithTheSameMark) {
    const FileCase& c = GetParam();
    EXPECT_EQ(DetectEncoding(c.bytes), c.encoding);
    EXPECT_EQ(DecodeFile(c.bytes, c.encoding), c.text);
    EXPECT_EQ(EncodeFile(c.text, c.encoding), c.bytes);
}

// A file without a mark is taken as Windows-1252. The UTF-16 inputs are built with explicit
// lengths because they contain zero bytes, and the last case shows a surrogate pair becoming one
// four-byte UTF-8 sequence.
INSTANTIATE_TEST_SUITE_P(
    Marks, FileEncodingTest,
    ::testing::Values(FileCase{"plain", "[A]\r\nk=\xF8\r\n", FileEncoding::Windows1252,
                               "[A]\r\nk=ø\r\n"},
                      FileCase{"utf8", "\xEF\xBB\xBFk=\xC3\xB8", FileEncoding::Utf8Bom, "k=ø"},
                      FileCase{"utf16le", std::string("\xFF\xFEk\0=\0\xF8\0", 8),
                               FileEncoding::Utf16LeBom, "k=ø"},
                      FileCase{"utf16be", std::string("\xFE\xFF\0k\0=\0\xF8", 8),
                               FileEncoding::Utf16BeBom, "k=ø"},
                      FileCase{"utf16surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
                               FileEncoding::Utf16LeBom, "\xF0\x9F\x98\x80"}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace tavlesrv
