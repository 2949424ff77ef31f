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
    // A connection ended: the window's busy cursor goes back to the arrow.
    virtual void RestoreCursor() {}
};

}  // namespace tavlesrv
