/*
 * Tests the text helpers with tables of input and expected output: padding of dates and times,
 * trimming of blank lines, replacing of extensions, and classing files by extension. The PrintTo
 * overloads make gtest show each parameter case as its text when it fails.
 */
#include "base/TextUtils.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/Clock.h"

namespace tavlesrv {
namespace {

struct DateCase {
    const char* text;
    char separator;
    const char* expected;
};

void PrintTo(const DateCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" '" << c.separator << "'";
}

class DateText10FromTextTest : public testing::TestWithParam<DateCase> {};

TEST_P(DateText10FromTextTest, Pads) {
    const DateCase& c = GetParam();
    EXPECT_EQ(DateText10FromText(c.text, c.separator), c.expected);
}

// Day and month are padded to two digits and a two-digit year becomes "20"-prefixed, as "1.2.24"
// gives "01.02.2024". Text that does not split into day, month and year by the given separator
// comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateText10FromTextTest,
    testing::Values(
        DateCase{"1.2.24", '.', "01.02.2024"}, DateCase{"1.12.2024", '.', "01.12.2024"},
        DateCase{"01.2.2024", '.', "01.02.2024"}, DateCase{"01.02.24", '.', "01.02.2024"},
        DateCase{"01.02.2024", '.', "01.02.2024"}, DateCase{"1-2-24", '-', "01-02-2024"},
        DateCase{"1/2/24", '.', "1/2/24"},          // other separator: unchanged
        DateCase{"1.2.2024.x", '.', "1.2.2024.x"},  // cannot reach the form
        DateCase{"2024.02.01", '.', "2024.02.01"}, DateCase{"", '.', ""}, DateCase{"1", '.', "1"},
        DateCase{"1.", '.', "1."}, DateCase{"1.2.", '.', "1.2."}));

TEST(TextUtilsTest, DateText10UsesTheFixedForm) {
    // Only the date part is used; the time fields have no effect.
    EXPECT_EQ(DateText10(DateTime{2024, 2, 1, 9, 5, 0}), "01.02.2024");
    EXPECT_EQ(DateText10(DateTime{1999, 12, 31, 23, 59, 59}), "31.12.1999");
}

struct TimeCase {
    const char* text;
    const char* expected;
};

void PrintTo(const TimeCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class NormaliseTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(NormaliseTimeTest, WithColon) {
    const TimeCase& c = GetParam();
    EXPECT_EQ(NormaliseTime(c.text, ':'), c.expected);
    // The program's own separator is ':', so the short form must agree.
    EXPECT_EQ(NormaliseTime(c.text), c.expected);
}

// One or two digits give the hour, three or four digits split into hour and minutes, and letters
// and dots are dropped first, so "kl. 8" becomes "8" and then "08:00". "0", "030", "9:30" and
// "12345" come back as given.
INSTANTIATE_TEST_SUITE_P(Cases, NormaliseTimeTest,
                         testing::Values(TimeCase{"", "00:00"}, TimeCase{"8", "08:00"},
                                         TimeCase{"12", "12:00"}, TimeCase{"00", "00:00"},
                                         TimeCase{"930", "09:30"}, TimeCase{"1630", "16:30"},
                                         TimeCase{"kl. 8", "08:00"}, TimeCase{"0", "0"},
                                         TimeCase{"9:30", "9:30"}, TimeCase{"030", "030"},
                                         TimeCase{"12:30", "12:30"}, TimeCase{"abc", ""},
                                         TimeCase{" 16.30 ", "16:30"},  // the dot is dropped first
                                         TimeCase{"12345", "12345"}, TimeCase{"9:3", "9:3"}));

TEST(TextUtilsTest, NormaliseTimeWithDotSeparator) {
    EXPECT_EQ(NormaliseTime("", '.'), "00.00");
    // With '.' as separator the dot is kept and the letters and blank still go, so "kl. 8" gives
    // ".8". A colon, as in "16:30", is turned into the dot.
    EXPECT_EQ(NormaliseTime("kl. 8", '.'), ".8");  // the dot of "kl." now survives
    EXPECT_EQ(NormaliseTime("930", '.'), "09.30");
    EXPECT_EQ(NormaliseTime("16:30", '.'), "16.30");
}

TEST(TextUtilsTest, TrimBlankLines) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Only spaces, CR and LF are cut, and only at both ends; blank lines inside the text and tabs
    // stay.
    const Case cases[] = {
        {"", ""},
        {"\r\n\r\n", ""},
        {"  \n ", ""},
        {"abc", "abc"},
        {" \r\nab c\r\n\r\n ", "ab c"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"\tab\t", "\tab\t"},  // only blanks and line ends
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimBlankLines(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(TextUtilsTest, ChangeExtension) {
    struct Case {
        const char* name;
        const char* extension;
        const char* expected;
    };
    // The name is cut at its first dot anywhere in the path, not the last one in the file name, as
    // "C:\a.b\prog.exe" gives "C:\a.txt". A name without a dot gets the extension added, and an
    // empty extension leaves the dot.
    const Case cases[] = {
        {"C:\\a.b\\prog.exe", "txt", "C:\\a.txt"},
        {"readme", "txt", "readme.txt"},
        {"report.pdf", "txt", "report.txt"},
        {"archive.tar.gz", "zip", "archive.zip"},
        {"/home/u/.config/x.ini", "bak", "/home/u/.bak"},
        {"name.", "ini", "name.ini"},
        {"", "ini", ".ini"},
        {"a.b", "", "a."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangeExtension(c.name, c.extension), c.expected) << c.name;
    }
}

TEST(TextUtilsTest, ExtensionKey) {
    // Dots are removed and ASCII letters are made upper case, so "Dw.g." gives "DWG"; digits and
    // non-ASCII bytes stay as they are.
    EXPECT_EQ(ExtensionKey(".jpeg"), "JPEG");
    EXPECT_EQ(ExtensionKey("Dw.g."), "DWG");
    EXPECT_EQ(ExtensionKey("3fm"), "3FM");
    EXPECT_EQ(ExtensionKey("æøå"), "æøå");  // ASCII only
    EXPECT_EQ(ExtensionKey(""), "");
}

TEST(TextUtilsTest, FileClasses) {
    struct Case {
        const char* extension;
        bool cad;
        bool picture;
        bool office;
    };
    // Case and a leading dot are ignored, and a match needs the whole extension, so "jpgx" is no
    // picture. "docs" is an office file but "docx" is not, and no extension here falls into more
    // than one class.
    const Case cases[] = {
        {"dwg", true, false, false},   {".STEP", true, false, false}, {"ipdia", true, false, false},
        {"3fm", true, false, false},   {"obj", true, false, false},   {"jpeg", false, true, false},
        {".jpeg", false, true, false}, {"JFIF", false, true, false},  {"heic", false, true, false},
        {"docs", false, false, true},  {"docx", false, false, false}, {"xlsm", false, false, true},
        {".odt", false, false, true},  {"pdf", false, false, false},  {"", false, false, false},
        {".", false, false, false},    {"jpgx", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCadFile(c.extension), c.cad) << c.extension;
        EXPECT_EQ(IsPictureFile(c.extension), c.picture) << c.extension;
        EXPECT_EQ(IsOfficeFile(c.extension), c.office) << c.extension;
    }
}

}  // namespace
}  // namespace tavlesrv
