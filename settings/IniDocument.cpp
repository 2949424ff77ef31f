/*
 * Parses INI text into an IniDocument, serializes it back, and looks up or sets values without
 * regard to case through per-section hash indexes that map names to vector positions. Parse drops
 * blank and ';' lines and everything under a repeated section header, and keeps keyless lines and
 * repeated keys verbatim. Set replaces line ends in values, so each entry serializes to one line.
 * Indexes hold positions, not pointers, so growing a vector leaves them valid.
 */
#include "settings/IniDocument.h"

#include <array>

#include "base/StringUtils.h"

namespace tavlesrv {

namespace {

// Blanks and control characters, as the file format strips them.
constexpr std::array<char, 0x21> kStrippedChars = [] {
    std::array<char, 0x21> chars{};
    // Characters 0 through 0x20, the space, make up the strip set.
    for (std::size_t i = 0; i < chars.size(); ++i) chars[i] = static_cast<char>(i);
    return chars;
}();
constexpr std::string_view kStripped(kStrippedChars.data(), kStrippedChars.size());

std::string_view Strip(std::string_view text) { return TrimBlanks(text, kStripped); }

}  // namespace

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument document;
    Section* current = nullptr;  // null before the first header and under a repeated one
    for (const std::string_view rawLine : SplitLines(text)) {
        // Stripping both ends first means indented headers and keys are still recognized.
        const std::string_view line = Strip(rawLine);

        // Comment lines starting with ';' are dropped and do not survive a Serialize.
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // Example: "[ FOLDERS ]" opens the section FOLDERS.
            const std::string_view name = Strip(line.substr(1, line.size() - 2));
            if (document.FindSection(name)) {
                current = nullptr;  // a repeated header: its keys are ignored
            } else {
                current = &document.SectionFor(name);
            }
            continue;
        }
        // Lines before any header, or under a repeated header, are lost.
        if (!current) continue;

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            // The whole line goes into key with isKey false, so Serialize writes it back without
            // an "=".
            current->lines.push_back({std::string(line), {}, false});
            continue;
        }
        // Only the blanks next to "=" are removed, as the line's ends are stripped already; "a =
        // b" gives key "a" and value "b".
        const std::string_view key = TrimTrailing(line.substr(0, equals), kStripped);
        const std::string_view value = TrimLeading(line.substr(equals + 1), kStripped);
        if (current->index.contains(key)) {
            // A key repeated by hand: the first one counts, the copy is kept as it stands.
            current->lines.push_back({std::string(line), {}, false});
            continue;
        }
        // The position is taken before push_back, so it is the index the new line receives.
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
        // Each section ends with an empty line; Parse skips such lines, so a round trip does not
        // grow the file.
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
    // Sections are appended in first-seen order, which Serialize follows.
    m_sections.push_back(Section{std::string(name), {}, {}});
    return m_sections.back();
}

const std::string* IniDocument::Find(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) return nullptr;
    const auto line = found->index.find(key);
    // The pointer points into a section's lines and may become invalid when a later Set adds to
    // the document.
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
        // An existing key keeps its place and its first spelling; only the value changes.
        target.lines[line->second].value = value;
        return;
    }
    target.index.emplace(std::string(key), target.lines.size());
    target.lines.push_back({std::string(key), std::string(value), true});
}

}  // namespace tavlesrv
