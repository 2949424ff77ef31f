#include "settings/IniDocument.h"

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

// Blanks and control characters, as the file format strips them.
constexpr bool IsStripped(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Strip(std::string_view text) {
    while (!text.empty() && IsStripped(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsStripped(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view StripTrailingBlanks(std::string_view text) {
    while (!text.empty() && IsStripped(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view StripLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsStripped(text.front())) text.remove_prefix(1);
    return text;
}

}  // namespace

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

bool CaseInsensitiveEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return EqualsIgnoreCase(a, b);
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument document;
    Section* current = nullptr;  // null before the first header and under a repeated one
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Strip(text.substr(pos, end - pos));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        pos = end + 1;

        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string_view name = Strip(line.substr(1, line.size() - 2));
            if (document.FindSection(name)) {
                current = nullptr;  // a repeated header: its keys are ignored
            } else {
                current = &document.SectionFor(name);
            }
            continue;
        }
        if (!current) continue;

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            current->lines.push_back({std::string(line), {}, false});
            continue;
        }
        const std::string_view key = StripTrailingBlanks(line.substr(0, equals));
        const std::string_view value = StripLeadingBlanks(line.substr(equals + 1));
        if (current->index.contains(key)) {
            // A key repeated by hand: the first one counts, the copy is kept as it stands.
            current->lines.push_back({std::string(line), {}, false});
            continue;
        }
        current->index.emplace(std::string(key), current->lines.size());
        current->lines.push_back({std::string(key), std::string(value), true});
    }
    return document;
}

std::string IniDocument::Serialize() const {
    std::string out;
    for (const Section& section : m_sections) {
        out += '[';
        out += section.name;
        out += "]\r\n";
        for (const Line& line : section.lines) {
            out += line.key;
            if (line.isKey) {
                out += '=';
                out += line.value;
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
    const auto found = m_sectionIndex.find(name);
    return found == m_sectionIndex.end() ? nullptr : &m_sections[found->second];
}

IniDocument::Section& IniDocument::SectionFor(std::string_view name) {
    if (const auto found = m_sectionIndex.find(name); found != m_sectionIndex.end())
        return m_sections[found->second];
    m_sectionIndex.emplace(std::string(name), m_sections.size());
    m_sections.push_back(Section{std::string(name), {}, {}});
    return m_sections.back();
}

const std::string* IniDocument::Find(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) return nullptr;
    const auto line = found->index.find(key);
    return line == found->index.end() ? nullptr : &found->lines[line->second].value;
}

namespace {

// A line end inside a value would split it into two lines of the file.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

}  // namespace

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view rawValue) {
    const std::string value = OneLine(rawValue);
    Section& target = SectionFor(section);
    if (const auto line = target.index.find(key); line != target.index.end()) {
        target.lines[line->second].value = value;
        return;
    }
    target.index.emplace(std::string(key), target.lines.size());
    target.lines.push_back({std::string(key), std::string(value), true});
}

}  // namespace tavlesrv
