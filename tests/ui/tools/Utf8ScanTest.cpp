#include "ui/tools/Utf8Scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/TextCodec.h"

using tavlesrv::ScanUtf8;
using tavlesrv::Utf8Scan;

namespace {

// The plain reading the fast pass must agree with: a character at a time.
Utf8Scan Reference(std::string_view bytes) {
    Utf8Scan scan;
    scan.lineStarts.push_back(0);
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t c = 0;
        const std::size_t length = tavlesrv::DecodeUtf8Sequence(bytes, pos, c);
        if (length == 0) {
            scan.valid = false;
            return scan;
        }
        scan.nonAscii = scan.nonAscii || c >= 0x80;
        if (c == '\n')
            scan.lineStarts.push_back(pos + 1);
        scan.nul = scan.nul || c == 0;
        pos += length;
    }
    return scan;
}

void ExpectSame(const std::string& bytes, const std::string& name) {
    const Utf8Scan expected = Reference(bytes);
    const Utf8Scan lines = ScanUtf8(bytes, true);
    const Utf8Scan plain = ScanUtf8(bytes, false);
    ASSERT_EQ(lines.valid, expected.valid) << name;
    ASSERT_EQ(plain.valid, expected.valid) << name;
    if (!expected.valid)
        return;
    EXPECT_EQ(lines.nonAscii, expected.nonAscii) << name;
    EXPECT_EQ(plain.nonAscii, expected.nonAscii) << name;
    EXPECT_EQ(lines.nul, expected.nul) << name;
    EXPECT_EQ(lines.lineStarts, expected.lineStarts) << name;
}

// Letters placed at every offset of an eight-byte word, and the faults a file may hold.
TEST(Utf8ScanTest, AgreesWithTheCharacterWiseReading) {
    const std::string pieces[] = {
        "\xC3\xA5",          // å
        "\xE2\x82\xAC",      // €
        "\xF0\x9F\x98\x80",  // four bytes
        "\n", std::string(1, '\0'),
        "\xC3",              // a first byte alone
        "\xA5",              // a second byte alone
        "\xC0\x80",          // overlong
        "\xC3\xC3\xA5",      // a first byte before a letter
        "\xED\xA0\x80",      // a surrogate
        "\xFF",
    };
    for (const std::string& piece : pieces)
        for (std::size_t before = 0; before < 17; ++before)
            for (const char* after : {"", "x", "abcdefgh\n", "\xC3\xA6", "\xC3\xA6\xC3\xB8\xC3\xA5\xC3\xA6"})
                ExpectSame(std::string(before, 'a') + piece + after, "piece after " + std::to_string(before));
}

TEST(Utf8ScanTest, AgreesOnRandomBytesOfTheKindsThatMatter) {
    const unsigned char kinds[] = {'a', ' ', '\n', 0, 0xC3, 0xA5, 0x80, 0xBF, 0xC0, 0xC1, 0xC2,
                                   0xDF, 0xE2, 0x82, 0xAC, 0xED, 0xF0, 0x9F, 0x98, 0xF5, 0xFF};
    std::mt19937 random(20261213);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 40);
        // Mostly letters, so that valid texts come up often enough.
        for (int i = 0; i < length; ++i) {
            const unsigned roll = random() % 10;
            if (roll < 4)
                bytes += 'a';
            else if (roll < 6)
                bytes += "\xC3\xA6";
            else
                bytes += static_cast<char>(kinds[random() % sizeof kinds]);
        }
        ExpectSame(bytes, "round " + std::to_string(round));
        if (HasFatalFailure())
            return;
    }
}

// A text big enough to be read in two halves: the halves' findings make the whole one's,
// whichever half holds a fault.
TEST(Utf8ScanTest, ABigTextReadInHalvesAgreesToo) {
    std::string text;
    for (int line = 0; text.size() < (std::size_t{9} << 20); ++line)
        text += "<r><n>åse ærlig " + std::to_string(line) + "</n><b>bærum</b></r>\n";
    ExpectSame(text, "whole");
    std::string nul = text;
    nul[nul.size() - 100] = '\0';
    ExpectSame(nul, "a NUL near the end");
    for (const std::size_t at : {std::size_t{10}, text.size() / 2 + 7, text.size() - 3}) {
        std::string broken = text;
        broken[at] = '\xC3';
        ExpectSame(broken, "a lone first byte at " + std::to_string(at));
    }
}

}  // namespace
