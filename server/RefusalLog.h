#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "server/ServerLog.h"
#include "server/ServerState.h"

namespace tavlesrv {

// The "FEIL:" lines of refusals, time-outs and limits, at most one a second per kind: the
// first of a second is written as it is, the rest are counted and summed up in one line by
// Flush, so a flood of bad clients cannot flood the log. Events that are no fault (a client
// that went away) are summed the same way in plain lines.
class RefusalLog {
public:
    using Clock = std::chrono::steady_clock;
    enum class Level { Error, Plain };

    RefusalLog(ServerLogger& logger, ServerState& state,
               Clock::duration interval = std::chrono::seconds(1));

    // text follows "FEIL: " (Level::Error) or stands alone (Level::Plain); kind groups the
    // events that are summed up together.
    void Report(const std::string& kind, const std::string& text, Level level = Level::Error);
    // Writes the summary of every kind whose last line is at least an interval old.
    void Flush();
    // Events of a kind since construction, written or not (a kind quiet for long may be
    // forgotten when there are very many).
    std::uint64_t Count(const std::string& kind) const;

private:
    struct Kind {
        Clock::time_point lastLine{};
        std::uint64_t unwritten = 0;
        std::uint64_t total = 0;
        Level level = Level::Error;
    };
    void FlushLocked(Clock::time_point now);

    ServerLogger& m_logger;
    ServerState& m_state;
    const Clock::duration m_interval;
    mutable std::mutex m_mutex;
    std::map<std::string, Kind> m_kinds;
};

}  // namespace tavlesrv
