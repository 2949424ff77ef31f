#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavlesrv {

// The editor's line clean-up commands on a whole document: UTF-8 text whose lines end in
// "\n". Each runs in one pass over the text, so a long document is one edit, not a round trip
// per line through the text widget.
enum class LineCommand {
    BreakXmlLines,       // "Bryt XML-linjer": a line break inside every "><"
    SortLines,           // "Sorter linjer": case ignored, Æ Ø Å after Z; duplicates stay
    UpperCase,           // "Gjer alle teikn STORE"
    LowerCase,           // "Gjer alle teink små"
    CapitaliseWords,     // "Gjer fyrste teikn Stor"
    TrimLineEnds,        // "Fjern blanke linjeendingar": blanks at the end of a line
    TrimBothEnds,        // "Fjern blanke i starten av linja": blanks and CR at both ends
    CollapseBlanks,      // "Fjern dobbel blanke"
    TabsToBlanks,        // "Fjern tabulatormerke #9": tab -> blank, then trim the end
    FixDosLetters,       // "Fiks DOS/Windows ÆØÅ"
    FixAppleLetters,     // "Fiks Apple ÆØÅ"
    FixQuotedLetters,    // "Fiks "Quoted" ÆØÅ"
};

// How far a running command has come, readable from another thread while it runs. Only
// "Bryt XML-linjer" reports: lines of the result passed so far and line breaks inserted.
struct LineProgress {
    std::atomic<std::size_t> lines{0};
    std::atomic<std::size_t> inserted{0};
};

std::string ApplyLineCommand(LineCommand command, std::string_view text,
                             LineProgress* progress = nullptr);

// "Fjern semikolon ...": the n-th ";" of every line (1 = the first) becomes a blank. Returns
// the number of lines changed; 0 (n is 0, or no line has n semicolons) leaves text as it was.
std::size_t BlankNthSemicolon(std::string& text, std::size_t n);

// Number of "><" a "Bryt XML-linjer" would break, for its progress text.
std::size_t CountXmlBreaks(std::string_view text);

// Locale-independent Unicode case mapping of one UTF-8 text (simple, per code point).
std::string UpperCaseText(std::string_view text);
std::string LowerCaseText(std::string_view text);

}  // namespace tavlesrv
