#include "ui/tools/EditorLineCommands.h"

#include <gtest/gtest.h>

#include <string>

using tavlesrv::ApplyLineCommand;
using tavlesrv::BlankNthSemicolon;
using tavlesrv::CountXmlBreaks;
using tavlesrv::LineCommand;

namespace {

struct Case {
    LineCommand command;
    const char* before;
    const char* after;
};

// Windows-1252 readings of DOS (code page 865) and old Mac bytes, as the file loader makes them.
const Case kCases[] = {
    {LineCommand::BreakXmlLines, "a><b>1</b></c", "a>\n<b>1</b>\n</c"},
    {LineCommand::BreakXmlLines, "<r><a/><b/></r>\nx>< y", "<r>\n<a/>\n<b/>\n</r>\nx>\n< y"},
    {LineCommand::BreakXmlLines, "no tags", "no tags"},
    {LineCommand::SortLines, "b\nÅse\nA\nøl\nZebra\næble\na", "A\na\nb\nZebra\næble\nøl\nÅse"},
    {LineCommand::SortLines, "b\na\n", "a\nb\n"},
    {LineCommand::SortLines, "x\n\nx", "\nx\nx"},
    {LineCommand::UpperCase, "blåbær øl\nåse", "BLÅBÆR ØL\nÅSE"},
    {LineCommand::LowerCase, "BLÅBÆR ØL", "blåbær øl"},
    {LineCommand::CapitaliseWords, "OLA NORDMANN-HANSEN (OSLO)", "Ola Nordmann-Hansen (Oslo)"},
    // Each of the 21 separators makes the next letter a capital.
    {LineCommand::CapitaliseWords, "a b\"c'd(e)f*g+h,i-j.k/l:m;n=o[p\\q]r^s_t{u}v",
     "A B\"C'D(E)F*G+H,I-J.K/L:M;N=O[P\\Q]R^S_T{U}V"},
    {LineCommand::CapitaliseWords, "æRLIG\n\nø!å", "Ærlig\n\nØ!å"},
    {LineCommand::TrimLineEnds, "  a  \nb \t \n", "  a\nb \t\n"},
    {LineCommand::TrimBothEnds, "  ab \n \r x\r", "ab\nx"},
    {LineCommand::CollapseBlanks, "a   b  c\n    ", "a b c\n "},
    {LineCommand::TabsToBlanks, "a\tb\t\n\t", "a b\n"},
    // DOS: a real ø becomes ° and the misread letters come back, each looked at once.
    {LineCommand::FixDosLetters, "bl\u2020b\u2018r \u203Al \u2019\u009D\u008F ø",
     "blåbær øl ÆØÅ °"},
    {LineCommand::FixDosLetters, "°", "°"},
    {LineCommand::FixAppleLetters, "bl\u0152b\u00BEr \u00BFl \u00AE\u00AF\u0081", "blåbær øl ÆØÅ"},
    {LineCommand::FixAppleLetters, "blåbær", "blåbær"},
    {LineCommand::FixQuotedLetters, "bl=E5b=E6r %F8l =C6=D8%C5", "blåbær øl ÆØÅ"},
};

TEST(EditorLineCommandsTest, EachCommandTurnsBeforeIntoAfter) {
    for (const Case& c : kCases)
        EXPECT_EQ(ApplyLineCommand(c.command, c.before), c.after)
            << "command " << static_cast<int>(c.command) << " on \"" << c.before << "\"";
}

TEST(EditorLineCommandsTest, LetterRepairsNeverRepairTwice) {
    // What one repair produced is left alone by a second run of the same repair, except the
    // DOS rule that a real ø becomes °.
    const std::string apple = ApplyLineCommand(LineCommand::FixAppleLetters, "\u00AE\u00BF");
    EXPECT_EQ(ApplyLineCommand(LineCommand::FixAppleLetters, apple), "Æø");
    const std::string dos = ApplyLineCommand(LineCommand::FixDosLetters, "\u2018\u2020");
    EXPECT_EQ(ApplyLineCommand(LineCommand::FixDosLetters, dos), "æå");
}

TEST(EditorLineCommandsTest, BlanksTheNthSemicolonOnlyWhereALineHasIt) {
    struct SemicolonCase {
        std::size_t n;
        const char* before;
        const char* after;
        std::size_t changed;
    };
    const SemicolonCase cases[] = {
        {2, "a;b;c;d\na;b", "a;b c;d\na;b", 1},
        {1, ";\n;;\nx", " \n ;\nx", 2},
        {0, "a;b", "a;b", 0},
        {9, "a;b;c", "a;b;c", 0},
    };
    for (const SemicolonCase& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(BlankNthSemicolon(text, c.n), c.changed) << c.before;
        EXPECT_EQ(text, c.after) << c.before;
    }
}

TEST(EditorLineCommandsTest, CountsTheXmlBreaksForTheProgressText) {
    EXPECT_EQ(CountXmlBreaks("a><b>1</b></c"), 2u);
    EXPECT_EQ(CountXmlBreaks("><><"), 2u);
    EXPECT_EQ(CountXmlBreaks(""), 0u);
}

}  // namespace
