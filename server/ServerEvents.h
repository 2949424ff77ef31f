#pragma once

#include <string>

namespace tavlesrv {

// What the server needs from the operator's window. Every call may come from a connection
// thread and must return at once: the window takes the work over on its own thread.
class ServerEvents {
public:
    virtual ~ServerEvents() = default;
    // A finished log-view line ("dd.mm.yyyy HH:MM:SS  (n) text"), in the order handed over.
    virtual void ViewLine(std::string line) = 0;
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
