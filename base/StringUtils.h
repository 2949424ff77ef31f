#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlesrv {

// Comparison of UTF-8 texts without regard to the case of the Windows-1252 letters (ASCII
// and À-Þ, Š, Œ, Ž, Ÿ against their small forms); other characters compare as they are.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) noexcept;

// Hash and equality for unordered containers keyed without regard to case; transparent, so
// lookups by string_view need no allocation.
struct CaseInsensitiveHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept;
};
struct CaseInsensitiveEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return EqualsIgnoreCase(a, b);
    }
};

// Blanks and tabs, the separators of header fields and parameter lists.
inline constexpr std::string_view kBlanks = " \t";
// Blanks, tabs and line ends.
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// The whole text as an unsigned decimal number: digits only, nothing before or after.
bool ParseWholeNumber(std::string_view text, std::uint64_t& value) noexcept;

// The text without the given characters at either end.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = kBlanks) noexcept;
// The same at one end only.
std::string_view TrimLeading(std::string_view text, std::string_view blanks = kBlanks) noexcept;
std::string_view TrimTrailing(std::string_view text, std::string_view blanks = kBlanks) noexcept;
// Removes blanks, CR and LF from both ends.
std::string TrimBlankLines(std::string_view text);

// The lines of a text, as the package reads a text file: CR LF, a lone CR and a lone LF each
// end a line; a last line without an end counts, an end at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Percent-encodes (%XX, upper-case hex) every byte but letters, digits, "-._~" and the
// characters of alsoKept (a URL path keeps its "/").
std::string UrlEncode(std::string_view text, std::string_view alsoKept = {});

}  // namespace tavlesrv
