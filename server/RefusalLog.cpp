/*
 * Rate-limits log lines per kind under one mutex. Report writes an event's line when its kind has
 * had no line within the interval, and otherwise only counts it. FlushLocked runs before each
 * written line and from Flush. It turns pending counts into summary lines and trims the kind
 * table.
 */
#include "server/RefusalLog.h"

namespace tavlesrv {

namespace {

constexpr std::size_t kManyKinds = 1024;
constexpr auto kForgetAfter = std::chrono::minutes(10);

}  // namespace

RefusalLog::RefusalLog(ServerLogger& logger, ServerState& state, Clock::duration interval)
    : m_logger(logger), m_state(state), m_interval(interval) {}

namespace {

std::string Prefix(RefusalLog::Level level) {
    return level == RefusalLog::Level::Error ? "FEIL: " : "";
}

}  // namespace

void RefusalLog::Report(const std::string& kind, const std::string& text, Level level) {
    std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    Kind& entry = m_kinds[kind];
    ++entry.total;
    // The latest report's level decides the prefix of the kind's next summary line.
    entry.level = level;
    // Example with a one-second interval: events at 0 s, 0.3 s and 0.6 s give one line and
    // unwritten 2. An event at 1.2 s first writes "kind: 2 til sidan førre melding" through
    // FlushLocked, then its own line.
    if (entry.lastLine != Clock::time_point{} && now - entry.lastLine < m_interval) {
        ++entry.unwritten;
        return;
    }
    FlushLocked(now);
    m_logger.ServerLog(m_state.RequestCounter.load(), Prefix(level) + text);
    entry.lastLine = now;
}

void RefusalLog::Flush() {
    std::lock_guard lock(m_mutex);
    FlushLocked(Clock::now());
}

void RefusalLog::FlushLocked(Clock::time_point now) {
    // Kinds named after an address (slowed guesses) come and go: a quiet one is forgotten
    // once there are many, so the table stays bounded.
    if (m_kinds.size() > kManyKinds)
        std::erase_if(m_kinds, [&](const auto& item) {
            // Only while there are more than 1024 kinds. Only kinds with nothing pending and no
            // line for ten minutes are removed.
            return item.second.unwritten == 0 && now - item.second.lastLine >= kForgetAfter;
        });
    for (auto& [kind, entry] : m_kinds) {
        // A kind is summed up only once its last line is at least one interval old. A newer one
        // waits for a later Report or Flush.
        if (entry.unwritten == 0 || now - entry.lastLine < m_interval) continue;
        m_logger.ServerLog(m_state.RequestCounter.load(),
                           Prefix(entry.level) + kind + ": " + std::to_string(entry.unwritten) +
                               " til sidan førre melding");
        entry.unwritten = 0;
        entry.lastLine = now;
    }
}

// Zero for a kind never reported or already forgotten.
std::uint64_t RefusalLog::Count(const std::string& kind) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_kinds.find(kind);
    return found == m_kinds.end() ? 0 : found->second.total;
}

}  // namespace tavlesrv
