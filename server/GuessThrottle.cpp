/*
 * Counts wrong tries per client address and spaces out that address's later tries once it has too
 * many. RecordWrongTry creates or updates an address's entry and keeps only its newest wrongTries
 * times. Admit reads that entry under the same mutex and returns Free, Slowed with a wait for the
 * caller's timer, or Refused. An address is only ever slowed after RecordWrongTry has made its
 * entry, because Admit never creates one. m_recent lists addresses most recently seen first, each
 * entry holds its own iterator into it, Touch moves an entry to the front, and Prune forgets
 * entries from the back.
 */
#include "server/GuessThrottle.h"

#include <algorithm>
#include <utility>

namespace tavlesrv {

GuessThrottle::GuessThrottle() : GuessThrottle(Options{}) {}

GuessThrottle::GuessThrottle(Options options) : m_options(std::move(options)) {}

GuessThrottle::TimePoint GuessThrottle::LastActivity(const Entry& entry) const {
    const TimePoint lastWrong = entry.wrongTries.empty() ? TimePoint{} : entry.wrongTries.back();
    return std::max(lastWrong, entry.lastSlot);
}

// Not const in effect: once a slowed address has been quiet long enough, its step is reset to 0
// here, so its next slowed try counts as the first again. With the defaults it is slowed again
// once it has 10 wrong tries and the oldest is under 60 s old.
bool GuessThrottle::Slowed(Entry& entry, TimePoint now) const {
    if (entry.step.count() > 0) {
        // A slowed address stays slowed until it has been quiet a good while, so waiting out
        // a minute never buys ten fresh fast tries.
        if (now - LastActivity(entry) < m_options.quiet) return true;
        entry.step = std::chrono::milliseconds(0);
    }
    return static_cast<int>(entry.wrongTries.size()) >= m_options.wrongTries &&
           now - entry.wrongTries.front() < m_options.window;
}

void GuessThrottle::Touch(Entry& entry) {
    m_recent.splice(m_recent.begin(), m_recent, entry.recent);
}

GuessThrottle::Decision GuessThrottle::Admit(const std::string& address,
                                             const std::function<void()>& announce) {
    bool first = false;
    Decision decision;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(address);
        // An address with no wrong tries on record is Free and gets no entry.
        if (found == m_entries.end()) return decision;
        Entry& entry = found->second;
        const TimePoint now = m_options.clock();
        if (!Slowed(entry, now)) return decision;
        // Slots at or before now have run; what remains is the number of tries still waiting.
        while (!entry.waitingSlots.empty() && entry.waitingSlots.front() <= now)
            entry.waitingSlots.pop_front();
        if (static_cast<int>(entry.waitingSlots.size()) >= m_options.waitingPerAddress) {
            decision.verdict = Verdict::Refused;
            return decision;
        }
        first = entry.step.count() == 0;
        // With the defaults the steps run 1000, 2000, 4000 ms and so on, and stop at 60000.
        entry.step = first ? m_options.delay : std::min(entry.step * 2, m_options.longestDelay);
        // The first slowed try waits the first step; each later one runs a step after the
        // one before it, or at once when the guesser has waited that long himself.
        const TimePoint slot =
            first ? now + entry.step : std::max(now, entry.lastSlot + entry.step);
        entry.lastSlot = slot;
        entry.waitingSlots.push_back(slot);
        Touch(entry);
        decision.verdict = Verdict::Slowed;
        // Rounded up, so a try never runs before its slot.
        decision.wait = std::chrono::ceil<std::chrono::milliseconds>(slot - now);
    }
    // Runs after the lock is released, so the callback never runs while the mutex is held.
    if (first && announce) announce();
    return decision;
}

void GuessThrottle::Prune(TimePoint now) {
    while (!m_recent.empty()) {
        // Always found: every name in m_recent has its entry, since both are added and removed
        // together.
        const auto oldest = m_entries.find(m_recent.back());
        const Entry& entry = oldest->second;
        const bool expired = entry.waitingSlots.empty() &&
                             now - LastActivity(entry) >=
                                 std::max<std::chrono::seconds>(m_options.window, m_options.quiet);
        // Stops at the first entry that still matters while there is room, so newer entries are
        // not checked. A full table loses its oldest entry even if that entry has not expired.
        if (!expired && m_entries.size() < m_options.addresses) return;
        m_entries.erase(oldest);
        m_recent.pop_back();
    }
}

void GuessThrottle::RecordWrongTry(const std::string& address) {
    std::lock_guard lock(m_mutex);
    const TimePoint now = m_options.clock();
    auto found = m_entries.find(address);
    if (found == m_entries.end()) {
        // Pruned before the insert, so the new address has room.
        Prune(now);
        found = m_entries.try_emplace(address).first;
        m_recent.push_front(address);
        found->second.recent = m_recent.begin();
    } else {
        Touch(found->second);
    }
    std::vector<TimePoint>& tries = found->second.wrongTries;
    // Drops the oldest time, so at most wrongTries are kept.
    if (static_cast<int>(tries.size()) >= m_options.wrongTries && !tries.empty())
        tries.erase(tries.begin());
    tries.push_back(now);
}

}  // namespace tavlesrv
