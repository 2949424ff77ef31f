#include "base/StringUtils.h"

#include <charconv>
#include <cstdint>

namespace tavlesrv {

namespace {

// The letters of Windows-1252, the settings file's code page, compare without regard to case:
// A-Z, À-Þ (but not ×), Š, Œ, Ž and Ÿ match their small forms. The text is UTF-8, and every
// such pair has two-byte forms, so folding steps through the text one unit at a time: an
// ASCII byte, a folded two-byte letter, or any other byte as it stands (kept apart from
// letters, so a stray byte never equals a letter).
struct FoldedUnit {
    std::uint32_t value;
    std::size_t length;
};

constexpr std::uint32_t kOtherByte = 0x1000;

constexpr std::uint32_t FoldCodePoint(std::uint32_t c) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x160 || c == 0x152 || c == 0x17D) return c + 1;
    if (c == 0x178) return 0xFF;
    return c;
}

constexpr FoldedUnit FoldAt(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) return {byte >= 'A' && byte <= 'Z' ? byte + 32u : byte, 1};
    if ((byte == 0xC3 || byte == 0xC5) && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if ((next & 0xC0) == 0x80)
            return {FoldCodePoint(((byte & 0x1Fu) << 6) | (next & 0x3Fu)), 2};
    }
    return {kOtherByte + byte, 1};
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    // Folding keeps every length, so texts of different lengths never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        const FoldedUnit left = FoldAt(a, i);
        const FoldedUnit right = FoldAt(b, i);
        if (left.value != right.value || left.length != right.length) return false;
        i += left.length;
    }
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::size_t CaseInsensitiveHash::operator()(std::string_view text) const noexcept {
    std::size_t hash = 14695981039346656037ULL;  // FNV-1a
    for (std::size_t i = 0; i < text.size();) {
        const FoldedUnit unit = FoldAt(text, i);
        hash ^= unit.value;
        hash *= 1099511628211ULL;
        i += unit.length;
    }
    return hash;
}

std::string_view TrimBlanks(std::string_view text, std::string_view blanks) noexcept {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool ParseWholeNumber(std::string_view text, std::uint64_t& value) noexcept {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string_view TrimLeading(std::string_view text, std::string_view blanks) noexcept {
    const std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimTrailing(std::string_view text, std::string_view blanks) noexcept {
    return text.substr(0, text.find_last_not_of(blanks) + 1);
}

std::string TrimBlankLines(std::string_view text) { return std::string(TrimBlanks(text, " \r\n")); }

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    return lines;
}

std::string UrlEncode(std::string_view text, std::string_view alsoKept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~' || alsoKept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace tavlesrv
