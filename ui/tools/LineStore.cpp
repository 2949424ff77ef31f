#include "ui/tools/LineStore.h"

#include <algorithm>
#include <cstring>

namespace tavlesrv {

namespace {

// Appends the start of every line after a "\n" in text[from, to) to starts.
void AppendStarts(const std::string& text, std::size_t from, std::size_t to,
                  std::vector<std::size_t>& starts) {
    const char* const base = text.data();
    const char* at = base + from;
    const char* const end = base + to;
    while (at < end) {
        const void* hit = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (!hit)
            break;
        at = static_cast<const char*>(hit) + 1;
        starts.push_back(static_cast<std::size_t>(at - base));
    }
}

}  // namespace

void LineStore::SetText(std::string&& text, std::vector<std::size_t>&& lineStarts) {
    m_text = std::move(text);
    m_longestKnown = false;
    if (!lineStarts.empty()) {
        m_starts = std::move(lineStarts);
        return;
    }
    // Room for lines of 8 bytes on average, so the index rarely grows (which would hold two
    // copies of it for a moment); room that is never written takes no memory.
    m_starts = std::vector<std::size_t>();
    m_starts.reserve(m_text.size() / 8 + 1);
    m_starts.push_back(0);
    AppendStarts(m_text, 0, m_text.size(), m_starts);
    m_longestKnown = false;
}

std::string LineStore::TakeText() {
    std::string text = std::move(m_text);
    m_text = std::string();
    m_starts.assign(1, 0);
    m_starts.shrink_to_fit();
    m_longest = 0;
    m_longestKnown = true;
    return text;
}

std::size_t LineStore::LineEnd(std::size_t line) const {
    return line + 1 < m_starts.size() ? m_starts[line + 1] - 1 : m_text.size();
}

std::string_view LineStore::Line(std::size_t line) const {
    const std::size_t start = m_starts[line];
    return std::string_view(m_text).substr(start, LineEnd(line) - start);
}

std::size_t LineStore::LineOf(std::size_t offset) const {
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return static_cast<std::size_t>(after - m_starts.begin()) - 1;
}

std::size_t LineStore::LongestLineBytes() const {
    if (!m_longestKnown) {
        m_longest = 0;
        for (std::size_t line = 0; line < m_starts.size(); ++line)
            m_longest = std::max(m_longest, LineEnd(line) - m_starts[line]);
        m_longestKnown = true;
    }
    return m_longest;
}

void LineStore::Replace(std::size_t from, std::size_t to, std::string_view text) {
    const std::size_t first = LineOf(from);
    const std::size_t last = LineOf(to);
    m_text.replace(from, to - from, text);
    // The lines from the edited one on: their old starts go, the edit's are indexed anew,
    // and the rest move by the change in length.
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(text.size()) -
                                 static_cast<std::ptrdiff_t>(to - from);
    std::vector<std::size_t> added;
    AppendStarts(m_text, from, from + text.size(), added);
    m_starts.erase(m_starts.begin() + static_cast<std::ptrdiff_t>(first + 1),
                   m_starts.begin() + static_cast<std::ptrdiff_t>(last + 1));
    const auto tail = m_starts.begin() + static_cast<std::ptrdiff_t>(first + 1);
    for (auto it = tail; it != m_starts.end(); ++it)
        *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + shift);
    m_starts.insert(tail, added.begin(), added.end());
    m_longestKnown = false;
}

}  // namespace tavlesrv
