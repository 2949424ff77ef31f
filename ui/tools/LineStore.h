#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavlesrv {

// A text as UTF-8 in one buffer with the byte offset where each line starts, so that a
// million lines cost one allocation and an index of offsets, not one object per line.
// Lines end in "\n"; the last line has none. Offsets are bytes into Text().
class LineStore {
public:
    LineStore() { m_starts.push_back(0); }

    // Takes the text whole and indexes its lines in one pass, or takes their index when
    // it comes along (0 and the byte after each "\n").
    void SetText(std::string&& text, std::vector<std::size_t>&& lineStarts = {});
    // Hands the text out and leaves the store empty.
    std::string TakeText();
    const std::string& Text() const { return m_text; }
    std::size_t Size() const { return m_text.size(); }

    std::size_t LineCount() const { return m_starts.size(); }
    std::size_t LineStart(std::size_t line) const { return m_starts[line]; }
    // Where the line ends, before its "\n".
    std::size_t LineEnd(std::size_t line) const;
    std::string_view Line(std::size_t line) const;
    // The line that holds the byte offset (an offset at a "\n" belongs to the line it ends).
    std::size_t LineOf(std::size_t offset) const;
    // The most bytes any line holds, for the horizontal scroll range.
    std::size_t LongestLineBytes() const;

    // Puts text in place of the bytes [from, to) and moves the index after them.
    void Replace(std::size_t from, std::size_t to, std::string_view text);

private:
    std::string m_text;
    std::vector<std::size_t> m_starts;
    mutable std::size_t m_longest = 0;
    mutable bool m_longestKnown = true;
};

}  // namespace tavlesrv
