#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "server/ServerEvents.h"
#include "base/Clock.h"

namespace tavlesrv {

// The server's line writer: " (" + number + ") " + text to the log and, time-stamped, to the
// log view. Number 0 for lines that belong to no request. Callable from any thread.
class ServerLogger {
public:
    ServerLogger(ServerEvents& events, Clock clock = SystemClock());

    void ServerLog(std::int32_t number, std::string_view text);
    ServerEvents& Events() { return m_events; }

private:
    ServerEvents& m_events;
    Clock m_clock;
};

// State shared by the window thread and the connection threads.
struct ServerState {
    std::atomic<std::int32_t> RequestCounter{0};  // requests begun since start
    std::atomic<bool> ServeFiles{false};          // static files from the HTTP root
};

}  // namespace tavlesrv
