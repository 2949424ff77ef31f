/*
 * Checks that LogText and AppendLogText turn any byte string into one printable, valid UTF-8 log
 * line. Control bytes, DEL, bytes that are not UTF-8 and hidden Unicode line or direction
 * characters become visible escapes. Escaped output longer than the limit is cut and followed by a
 * note giving the input's byte count. A table of fixed cases pins exact outputs, including cuts
 * that fall inside a character or an escape. A seeded random test checks the same rules on
 * arbitrary bytes.
 */
#include "server/LogText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/TextCodec.h"

namespace tavlesrv {
namespace {

// Builds the long inputs for the cutting cases, so a case states a length instead of spelling the
// text out.
std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

// One row of the table: name becomes the test's suffix, text is the input, and logged is the exact
// line expected from both functions.
struct LogTextCase {
    const char* name;
    std::string text;
    std::string logged;
};

class LogTextTest : public ::testing::TestWithParam<LogTextCase> {};

TEST_P(LogTextTest, EscapesAndCuts) {
    EXPECT_EQ(LogText(GetParam().text), GetParam().logged);
    // AppendLogText must add exactly what LogText returns and keep what the target already holds
    // in front of it.
    std::string appended = "before ";
    AppendLogText(appended, GetParam().text);
    EXPECT_EQ(appended, "before " + GetParam().logged);
}

// The cut cases count against a 2048-byte limit on the escaped output. 2047 letters plus the
// two-byte å cannot fit, so the letter is dropped whole. 2046 letters plus the two-character
// carriage-return escape reach 2048 exactly, so the b after it is cut. 2047 letters leave no room
// for the newline escape. The note reports the input's size, not what was kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, LogTextTest,
    ::testing::Values(
        LogTextCase{"plainStaysAsItIs", "/documentlist?text=a%20b&days=7",
                    "/documentlist?text=a%20b&days=7"},
        LogTextCase{"norwegianLetters", "Blåbær Ærlig Ø", "Blåbær Ærlig Ø"},
        LogTextCase{"backslashStays", "C:\\data\\r.txt", "C:\\data\\r.txt"},
        LogTextCase{"forgedCommandLine", "x\r\n (1) Kommando: GET Dokument:/admin? frå 10.0.0.99",
                    "x\\r\\n (1) Kommando: GET Dokument:/admin? frå 10.0.0.99"},
        LogTextCase{"terminalEscapes", "\x1b[2J\x1b]0;eigd\x07ok", "\\x1b[2J\\x1b]0;eigd\\x07ok"},
        LogTextCase{"tabDelAndNul", std::string("a\tb\x7f\0c", 6), "a\\tb\\x7f\\x00c"},
        LogTextCase{"hiddenUnicode", "a\u0085b\u2028c\u2029d\u202Ee",
                    "a\\u0085b\\u2028c\\u2029d\\u202ee"},
        LogTextCase{"notUtf8", "\xff\xc3(\xe6", "\\xff\\xc3(\\xe6"},
        LogTextCase{"exactlyTheLimit", Repeat('a', 2048), Repeat('a', 2048)},
        LogTextCase{"oneByteOver", Repeat('a', 2049),
                    Repeat('a', 2048) + "... (kutta, 2049 bytes)"},
        LogTextCase{"oneMegabyte", Repeat('v', 1 << 20),
                    Repeat('v', 2048) + "... (kutta, 1048576 bytes)"},
        LogTextCase{"cutBeforeACharacter", Repeat('a', 2047) + "å",
                    Repeat('a', 2047) + "... (kutta, 2049 bytes)"},
        LogTextCase{"escapeEndsAtTheLimit", Repeat('a', 2046) + "\rb",
                    Repeat('a', 2046) + "\\r... (kutta, 2048 bytes)"},
        LogTextCase{"cutBeforeAnEscape", Repeat('a', 2047) + "\n",
                    Repeat('a', 2047) + "... (kutta, 2048 bytes)"},
        // Short, but four times as long once escaped.
        LogTextCase{"manyControlCharacters", Repeat('\x01', 1000),
                    [] {
                        std::string kept;
                        // Each 0x01 byte becomes a four-character escape, so 2048 / 4 = 512
                        // escapes fill the limit, while the note counts the 1000 input bytes.
                        for (int i = 0; i < 512; ++i) kept += "\\x01";
                        return kept + "... (kutta, 1000 bytes)";
                    }()},
        LogTextCase{"empty", "", ""}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(LogText, NoInputCanBreakALine) {
    // A fixed seed makes any failing round repeatable.
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    for (int round = 0; round < 2000; ++round) {
        std::string text(length(random), '\0');
        for (char& c : text) c = static_cast<char>(byte(random));
        const std::string logged = LogText(text);
        for (const char c : logged) {
            const auto b = static_cast<unsigned char>(c);
            // No C0 control byte or DEL may reach the log, since such a byte could end a line or
            // drive a terminal.
            ASSERT_FALSE(b < 0x20 || b == 0x7F) << "round " << round;
        }
        // Valid UTF-8 is what survives a decode that maps stray bytes to letters.
        ASSERT_EQ(CodePointsToUtf8(Utf8ToCodePoints(logged)), logged) << "round " << round;
        // Inputs stop at 3000 bytes, so the note for 3000 is the longest one possible and bounds
        // every output.
        ASSERT_LE(logged.size(), kLogTextLimit + std::string("... (kutta, 3000 bytes)").size());
    }
}

}  // namespace
}  // namespace tavlesrv
