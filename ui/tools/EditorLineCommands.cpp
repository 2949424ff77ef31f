#include "ui/tools/EditorLineCommands.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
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

// The sort rank of a character: lower case, with the Norwegian Æ Ø Å (and their neighbours
// Ä Ö) right after Z, before every character that comes after z.
char32_t SortRank(char32_t c) {
    c = ToLower(c);
    switch (c) {
    case U'æ': case U'ä': return U'z' + 1;
    case U'ø': case U'ö': return U'z' + 2;
    case U'å': return U'z' + 3;
    default: return c > U'z' ? c + 3 : c;
    }
}

// The line's sort key appended to keys: its characters' ranks, read as Utf8ToCodePoints
// reads them.
void AppendSortKey(std::string& keys, std::string_view line) {
    for (std::size_t pos = 0; pos < line.size();) {
        char32_t c = static_cast<unsigned char>(line[pos]);
        std::size_t length = 1;
        if (c >= 0x80) {
            length = DecodeUtf8Sequence(line, pos, c);
            if (length == 0) {
                c = Cp1252ToCodePoint(static_cast<unsigned char>(line[pos]));
                length = 1;
            }
        }
        // Written as UTF-8 writes a code point: the bytes compare as the ranks do, and a
        // rank below 0x80 (most of a text) takes one byte.
        AppendUtf8(keys, SortRank(c));
        pos += length;
    }
}

std::string SortLines(std::string_view text) {
    // The break after the last line belongs to the file, not to a line of its own.
    const bool endsInBreak = !text.empty() && text.back() == '\n';
    if (endsInBreak)
        text.remove_suffix(1);
    // All keys in one buffer and a small record per line: a million lines cost two
    // allocations, not a million.
    struct Line {
        std::size_t keyAt;
        std::size_t at;
        std::uint32_t keyLength;
        std::uint32_t length;
    };
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::string keys;
    keys.reserve(text.size());
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::size_t keyAt = keys.size();
        AppendSortKey(keys, text.substr(start, end - start));
        lines.push_back({keyAt, start, static_cast<std::uint32_t>(keys.size() - keyAt),
                         static_cast<std::uint32_t>(end - start)});
        if (end == text.size())
            break;
        start = end + 1;
    }
    // Equal keys keep their order (the earlier line first), as a stable sort would.
    const std::string_view keyView = keys;
    std::sort(lines.begin(), lines.end(), [keyView](const Line& a, const Line& b) {
        const int order = keyView.substr(a.keyAt, a.keyLength).compare(keyView.substr(b.keyAt, b.keyLength));
        return order != 0 ? order < 0 : a.at < b.at;
    });
    keys = std::string();
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        out.append(text.substr(lines[i].at, lines[i].length));
    }
    if (endsInBreak)
        out += '\n';
    return out;
}

std::string BreakXmlLines(std::string_view text, LineProgress* progress) {
    std::string out;
    // The exact size: growing the result would hold it twice for a moment.
    out.reserve(text.size() + CountXmlBreaks(text));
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
