#include "ui/tools/EditorLineCommands.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <string_view>
#include <vector>

#include "base/TextCodec.h"
#include "server/SearchText.h"

namespace tavlesrv {

namespace {

// Case mapping by C.UTF-8's tables, not by the process locale, so the result is the same on
// every machine and under any LANG.
locale_t CaseLocale() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return made != static_cast<locale_t>(nullptr)
                   ? made
                   : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

char32_t ToUpper(char32_t c) {
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') ? c - 32 : c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), CaseLocale()));
}

char32_t ToLower(char32_t c) {
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), CaseLocale()));
}

template <typename Map>
std::string MapCodePoints(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : Utf8ToCodePoints(text))
        AppendUtf8(out, map(c));
    return out;
}

// Calls lineFn(line) for every line (without its "\n") and joins the results again.
template <typename LineFn>
std::string EachLine(std::string_view text, LineFn lineFn) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        out += lineFn(text.substr(start, end == std::string_view::npos ? text.size() - start
                                                                        : end - start));
        if (end == std::string_view::npos)
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool IsWordSeparator(char32_t c) {
    static constexpr std::u32string_view separators = U" \"'()*+,-./:;=[\\]^_{}";
    return separators.find(c) != std::u32string_view::npos;
}

std::string Capitalise(std::string_view line) {
    std::u32string points = Utf8ToCodePoints(line);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = (i == 0 || IsWordSeparator(points[i - 1])) ? ToUpper(points[i])
                                                                : ToLower(points[i]);
    return CodePointsToUtf8(points);
}

std::string_view TrimEnd(std::string_view line, std::string_view blanks) {
    std::size_t end = line.find_last_not_of(blanks);
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

std::string_view TrimBoth(std::string_view line) {
    static constexpr std::string_view blanks = " \r\n";
    line = TrimEnd(line, blanks);
    std::size_t start = line.find_first_not_of(blanks);
    return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

std::string CollapseBlanks(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

std::string TabsToBlanks(std::string_view line) {
    std::string out(line);
    std::replace(out.begin(), out.end(), '\t', ' ');
    out.resize(TrimEnd(out, " ").size());
    return out;
}

// The letters as Windows-1252 shows the bytes of a DOS (code page 865/850) or an old Mac
// file; one look at each character, so a replaced letter is never replaced again.
char32_t FixDos(char32_t c) {
    switch (c) {
    case 0x8F: return U'Å';
    case 0x9D: return U'Ø';
    case 0xF8: return U'°';
    case 0x2018: return U'æ';
    case 0x2019: return U'Æ';
    case 0x2020: return U'å';
    case 0x203A: return U'ø';
    default: return c;
    }
}

char32_t FixApple(char32_t c) {
    switch (c) {
    case 0x81: return U'Å';
    case 0xAE: return U'Æ';
    case 0xAF: return U'Ø';
    case 0xBE: return U'æ';
    case 0xBF: return U'ø';
    case 0x152: return U'å';
    default: return c;
    }
}

// Sort key: lower case, with the Norwegian Æ Ø Å (and their neighbours Ä Ö) after Z.
std::u32string SortKey(std::string_view line) {
    std::u32string key = Utf8ToCodePoints(line);
    for (char32_t& c : key) {
        c = ToLower(c);
        switch (c) {
        case U'æ': case U'ä': c = U'z' * 4 + 1; break;
        case U'ø': case U'ö': c = U'z' * 4 + 2; break;
        case U'å': c = U'z' * 4 + 3; break;
        default: c *= 4;
        }
    }
    return key;
}

std::string SortLines(std::string_view text) {
    // The break after the last line belongs to the file, not to a line of its own.
    const bool endsInBreak = !text.empty() && text.back() == '\n';
    if (endsInBreak)
        text.remove_suffix(1);
    std::vector<std::string_view> lines = SplitLines(text);
    std::vector<std::pair<std::u32string, std::string_view>> keyed;
    keyed.reserve(lines.size());
    for (std::string_view line : lines)
        keyed.emplace_back(SortKey(line), line);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += keyed[i].second;
    }
    if (endsInBreak)
        out += '\n';
    return out;
}

std::string BreakXmlLines(std::string_view text, LineProgress* progress) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    std::size_t lines = 0;
    std::size_t inserted = 0;
    for (std::size_t hit = text.find("><"); hit != std::string_view::npos;
         hit = text.find("><", start)) {
        const std::string_view piece = text.substr(start, hit + 1 - start);
        out.append(piece);
        out += '\n';
        start = hit + 1;
        if (progress) {
            lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')) + 1;
            progress->lines.store(lines, std::memory_order_relaxed);
            progress->inserted.store(++inserted, std::memory_order_relaxed);
        }
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace

std::string UpperCaseText(std::string_view text) { return MapCodePoints(text, ToUpper); }
std::string LowerCaseText(std::string_view text) { return MapCodePoints(text, ToLower); }

std::size_t CountXmlBreaks(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t hit = text.find("><"); hit != std::string_view::npos;
         hit = text.find("><", hit + 1))
        ++count;
    return count;
}

std::string ApplyLineCommand(LineCommand command, std::string_view text, LineProgress* progress) {
    switch (command) {
    case LineCommand::BreakXmlLines: return BreakXmlLines(text, progress);
    case LineCommand::SortLines: return SortLines(text);
    case LineCommand::UpperCase: return UpperCaseText(text);
    case LineCommand::LowerCase: return LowerCaseText(text);
    case LineCommand::CapitaliseWords: return EachLine(text, Capitalise);
    case LineCommand::TrimLineEnds:
        return EachLine(text, [](std::string_view l) { return std::string(TrimEnd(l, " ")); });
    case LineCommand::TrimBothEnds:
        return EachLine(text, [](std::string_view l) { return std::string(TrimBoth(l)); });
    case LineCommand::CollapseBlanks: return EachLine(text, CollapseBlanks);
    case LineCommand::TabsToBlanks: return EachLine(text, TabsToBlanks);
    case LineCommand::FixDosLetters: return MapCodePoints(text, FixDos);
    case LineCommand::FixAppleLetters: return MapCodePoints(text, FixApple);
    case LineCommand::FixQuotedLetters: return DecodeNorwegianLetters(std::string(text));
    }
    return std::string(text);
}

std::size_t BlankNthSemicolon(std::string& text, std::size_t n) {
    if (n == 0)
        return 0;
    std::size_t changed = 0;
    std::size_t seen = 0;
    for (char& c : text) {
        if (c == '\n') {
            seen = 0;
        } else if (c == ';' && ++seen == n) {
            c = ' ';
            ++changed;
        }
    }
    return changed;
}

}  // namespace tavlesrv
