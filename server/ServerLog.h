#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/LogSink.h"
#include "server/ServerEvents.h"

namespace tavlesrv {

// The server's line writer: " (" + number + ") " + text to the log and, time-stamped, to the
// log view. Number 0 for lines that belong to no request. Callable from any thread, so the
// log sink must be too.
class ServerLogger {
public:
    // Takes several lines at once, in order (one lock for all of them).
    using LinesSink = std::function<void(std::span<const std::string_view> lines)>;

    ServerLogger(ServerEvents& events, LogSink log, Clock clock = SystemClock());

    // Without it a batch hands its lines to the log sink one by one.
    void SetLinesSink(LinesSink sink) { m_logLines = std::move(sink); }

    void ServerLog(std::int32_t number, std::string_view text);
    ServerEvents& Events() { return m_events; }

    // While one lives, the lines this thread logs are held and handed on together when it
    // ends: one lock for the log and one for the view per request instead of one each per
    // line (a static file writes ten). Only for work of microseconds: a slow request's lines
    // should show as they come.
    class Batch {
    public:
        explicit Batch(ServerLogger& logger);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        friend class ServerLogger;
        void Flush() noexcept;

        ServerLogger& m_logger;
        Batch* m_outer;
        ViewLineBlock m_block;  // the view's lines; the log's text of each follows its stamp
    };

private:
    ServerEvents& m_events;
    LogSink m_log;
    LinesSink m_logLines;
    Clock m_clock;
};

}  // namespace tavlesrv
