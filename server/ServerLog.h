#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/Clock.h"
#include "server/GuessThrottle.h"
#include "server/ServerEvents.h"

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
    ServerState() = default;
    explicit ServerState(GuessThrottle::Options guesses) : Guesses(std::move(guesses)) {}

    std::atomic<std::int32_t> RequestCounter{0};  // requests begun since start
    std::atomic<bool> ServeFiles{false};          // static files from the HTTP root
    GuessThrottle Guesses;                        // wrong logins and codes per client address
};

}  // namespace tavlesrv
