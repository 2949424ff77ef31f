#pragma once

#include <cstddef>
#include <string_view>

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

// The text without the given characters at either end.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = kBlanks) noexcept;

}  // namespace tavlesrv
