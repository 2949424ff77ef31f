#pragma once

#include <cstdint>
#include <string_view>

#include "base/Clock.h"
#include "base/LogSink.h"
#include "server/ServerEvents.h"

namespace tavlesrv {

// The server's line writer: " (" + number + ") " + text to the log and, time-stamped, to the
// log view. Number 0 for lines that belong to no request. Callable from any thread, so the
// log sink must be too.
class ServerLogger {
public:
    ServerLogger(ServerEvents& events, LogSink log, Clock clock = SystemClock());

    void ServerLog(std::int32_t number, std::string_view text);
    ServerEvents& Events() { return m_events; }

private:
    ServerEvents& m_events;
    LogSink m_log;
    Clock m_clock;
};

}  // namespace tavlesrv
