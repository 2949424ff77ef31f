#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavlesrv {

// Hashing and comparison without regard to the case of the Windows-1252 letters (ASCII and
// À-Þ, Š, Œ, Ž, Ÿ against their small forms) in UTF-8 text; transparent so lookups by
// string_view need no allocation.
struct CaseInsensitiveHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept;
};
struct CaseInsensitiveEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;

// The in-memory form of an INI settings file: sections in file order, each with its lines
// in file order. Lines that are not key lines (no "=", or a repeated key) are kept
// verbatim so a flush loses nothing a person wrote.
class IniDocument {
public:
    struct Line {
        std::string key;  // empty for a verbatim line
        std::string value;
        bool isKey = true;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
        std::unordered_map<std::string, std::size_t, CaseInsensitiveHash, CaseInsensitiveEqual>
            index;  // key -> position in lines
    };

    // Parses UTF-8 text (line ends CR LF, LF or CR).
    static IniDocument Parse(std::string_view text);
    // The file's text: per section its header, its lines, one empty line; CR LF line ends.
    std::string Serialize() const;

    // The value of the key, or nullptr when the section or key is missing.
    const std::string* Find(std::string_view section, std::string_view key) const;
    // Replaces the value in place, or appends the key to its section (made when missing).
    void Set(std::string_view section, std::string_view key, std::string_view value);

    const std::vector<Section>& Sections() const { return m_sections; }
    bool Empty() const { return m_sections.empty(); }

private:
    Section& SectionFor(std::string_view name);
    const Section* FindSection(std::string_view name) const;

    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::size_t, CaseInsensitiveHash, CaseInsensitiveEqual>
        m_sectionIndex;
};

}  // namespace tavlesrv
