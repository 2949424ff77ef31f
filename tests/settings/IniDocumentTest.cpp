/*
 * Tests IniDocument. Parse turns settings text into sections and keys, Find looks up a value as a
 * pointer that is null when absent, Set changes or adds a key, and Serialize writes CRLF text. The
 * table pins down the reading rules; the single tests cover writing, repeated sections, line
 * breaks inside values and arbitrary bytes.
 */
#include "settings/IniDocument.h"

#include <gtest/gtest.h>

namespace tavlesrv {
namespace {

struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: missing
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

// Parse and Find both run on each row's text, so every row tests the reader and the lookup
// together.
TEST_P(IniReadTest, ReadsKeysAsTheFileFormatDefines) {
    const ReadCase& c = GetParam();
    const IniDocument document = IniDocument::Parse(c.text);
    const std::string* value = document.Find(c.section, c.key);
    if (!c.expected) {
        EXPECT_EQ(value, nullptr);
    } else {
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, c.expected);
    }
}

// What the rows show: blanks and control characters around names and values are stripped. Names
// match without regard to case, including Windows-1252 letters, but not ×/÷, ß against SS, letters
// outside that code page, or a stray non-UTF-8 byte. A value is split at its first "=". ';' lines,
// lines without "=" and keys before the first section are skipped. A repeated section is ignored
// up to the next header, and the first copy of a repeated key wins. A lone CR ends a line.
INSTANTIATE_TEST_SUITE_P(
    Format, IniReadTest,
    ::testing::Values(
        ReadCase{"plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"blanksAroundEquals", "[S]\nkey   =   value  \n", "S", "key", "value"},
        ReadCase{"stripsControlCharacters", "\t[S]\t\n\t k=v\x01\n", "S", "k", "v"},
        ReadCase{"namesIgnoreCase", "[standard]\nDoc_HTTP_Server_PORT=80\n", "STANDARD",
                 "doc_http_server_port", "80"},
        // The letters of Windows-1252 beyond ASCII, in both directions.
        ReadCase{"norwegianLettersIgnoreCase", "[S]\nArbeid_Sykel\u00F8nnskonto=4000\n", "S",
                 "ARBEID_SYKEL\u00D8NNSKONTO", "4000"},
        ReadCase{"sectionWithLetters", "[\u00C6RE]\nk=v\n", "\u00E6re", "k", "v"},
        ReadCase{"latinLetters", "[S]\n\u00C0\u00C9\u00D0\u00DE=1\n", "S",
                 "\u00E0\u00E9\u00F0\u00FE", "1"},
        ReadCase{"lettersOutsideLatin1", "[S]\n\u0161\u0153\u017E\u00FF=1\n", "S",
                 "\u0160\u0152\u017D\u0178", "1"},
        ReadCase{"timesIsNotDivide", "[S]\na\u00D7b=1\n", "S", "a\u00F7b", nullptr},
        ReadCase{"sharpSHasNoCapital", "[S]\nstra\u00DFe=1\n", "S", "STRASSE", nullptr},
        ReadCase{"otherScriptsMatchExactly", "[S]\n\u0101=1\n", "S", "\u0100", nullptr},
        ReadCase{"strayByteIsNoLetter", "[S]\nk\xF8=1\n", "S", "K\u00D8", nullptr},
        ReadCase{"sectionNameStripped", "[ S ]\nk=v\n", "S", "k", "v"},
        ReadCase{"firstEqualsSplits", "[S]\nurl=a=b=c\n", "S", "url", "a=b=c"},
        ReadCase{"emptyValue", "[S]\nk=\n", "S", "k", ""},
        ReadCase{"commentSkipped", "[S]\n;k=v\n", "S", ";k", nullptr},
        ReadCase{"indentedComment", "[S]\n   ; k=v\n", "S", "; k", nullptr},
        ReadCase{"beforeFirstSection", "k=v\n[S]\n", "S", "k", nullptr},
        ReadCase{"lineWithoutEquals", "[S]\njust text\n", "S", "just text", nullptr},
        ReadCase{"repeatedSectionIgnored", "[S]\na=1\n[T]\nb=2\n[s]\na=9\nc=3\n[T]\n", "S", "c",
                 nullptr},
        ReadCase{"repeatedSectionKeepsFirst", "[S]\na=1\n[s]\na=9\n", "S", "a", "1"},
        ReadCase{"repeatedKeyFirstWins", "[S]\na=1\nA=2\n", "S", "a", "1"},
        ReadCase{"loneCrLineEnds", "[S]\ra=1\rb=2\r", "S", "b", "2"},
        ReadCase{"bracketsInsideValue", "[S]\nk=[x]\n", "S", "k", "[x]"},
        ReadCase{"missingSection", "[S]\nk=v\n", "T", "k", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniDocument, WritesInFileOrderWithAnEmptyLineAfterEachSection) {
    IniDocument document = IniDocument::Parse("junk before\r\n[A]\r\nx=1\r\nfree text\r\ny=2\r\n");
    // The key keeps the file's spelling "x"; only the value changes.
    document.Set("a", "X", "changed");  // in place, case-insensitive
    document.Set("A", "z", "3");        // appended to its section
    document.Set("B", "k", "v");        // new section at the end
    // The line before the first section is dropped, the line "free text" is kept, the new key goes
    // at the end of its section, and a blank line follows each section.
    EXPECT_EQ(document.Serialize(),
              "[A]\r\nx=changed\r\nfree text\r\ny=2\r\nz=3\r\n\r\n[B]\r\nk=v\r\n\r\n");
}

TEST(IniDocument, KeepsLinesItCannotReadAndDropsRepeatedSections) {
    const IniDocument document = IniDocument::Parse("[S]\nk=1\nk=2\nnot a key\n[T]\n[S]\nlost=1\n");
    // Both k lines survive, although Find returns only the first. The second [S] and its lines are
    // gone.
    EXPECT_EQ(document.Serialize(), "[S]\r\nk=1\r\nk=2\r\nnot a key\r\n\r\n[T]\r\n\r\n");
}

TEST(IniDocument, ALineEndInsideAValueCannotSplitTheFile) {
    IniDocument document;
    document.Set("S", "k", "one\r\n[Evil]\r\nx=1");
    const IniDocument reread = IniDocument::Parse(document.Serialize());
    EXPECT_EQ(reread.Sections().size(), 1u);
    // Each CR and each LF became one space, so the injected header stays inside the value.
    EXPECT_EQ(*reread.Find("S", "k"), "one  [Evil]  x=1");
}

TEST(IniDocument, GarbageNeverThrowsAndSurvivesARewrite) {
    std::string garbage;
    // The multiplier is odd, so every 256 steps of i produce each byte value once: all 256 values
    // appear, 16 times each.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
    const IniDocument first = IniDocument::Parse("[S]\n" + garbage);
    const std::string written = first.Serialize();
    // The input need not survive as it was. What is required is that a second parse and write
    // changes nothing and nothing throws.
    EXPECT_EQ(IniDocument::Parse(written).Serialize(), written);
}

}  // namespace
}  // namespace tavlesrv
