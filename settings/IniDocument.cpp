#include "settings/IniDocument.h"

namespace tavlesrv {

namespace {

constexpr char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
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
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(ToLowerAscii(c));
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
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
