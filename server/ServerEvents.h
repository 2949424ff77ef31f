#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavlesrv {

// Finished view lines in one string, joined by '\n' (a line may hold a '\n' of its own, so
// where each ends is kept beside them).
struct ViewLineBlock {
    std::string text;
    std::vector<std::uint32_t> ends;  // where each line ends in text

    std::size_t Lines() const { return ends.size(); }
    std::string_view Line(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1] + 1;
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

// What the server needs from the operator's window. Every call may come from a connection
// thread and must return at once: the window takes the work over on its own thread.
class ServerEvents {
public:
    virtual ~ServerEvents() = default;
    // A finished log-view line ("dd.mm.yyyy HH:MM:SS  (n) text"), in the order handed over.
    virtual void ViewLine(std::string line) = 0;
    // Several finished lines at once, in order; a window that can take them in one go says so.
    virtual void ViewLines(ViewLineBlock block) {
        for (std::size_t i = 0; i < block.Lines(); ++i) ViewLine(std::string(block.Line(i)));
    }
    // After every activation: START down exactly when the listener is active.
    virtual void ListenerStateChanged(bool active) = 0;
    // An activation or stop failed: the error's text for the operator.
    virtual void ShowError(std::string text) = 0;
    // A request waits for the database: the window shows its database-wait cursor.
    virtual void ShowDatabaseWaitCursor() {}
    // A connection ended or a database wait is over: the window's cursor goes back to the
    // arrow.
    virtual void RestoreCursor() {}
};

// Shows the database-wait cursor for as long as it lives, also when the wait ends in an
// error.
class DatabaseWaitCursor {
public:
    explicit DatabaseWaitCursor(ServerEvents& events) : m_events(events) {
        m_events.ShowDatabaseWaitCursor();
    }
    ~DatabaseWaitCursor() { m_events.RestoreCursor(); }
    DatabaseWaitCursor(const DatabaseWaitCursor&) = delete;
    DatabaseWaitCursor& operator=(const DatabaseWaitCursor&) = delete;

private:
    ServerEvents& m_events;
};

}  // namespace tavlesrv
