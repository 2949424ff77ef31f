#include "server/GuessThrottle.h"

#include <thread>
#include <utility>

namespace tavlesrv {

GuessThrottle::GuessThrottle() : GuessThrottle(Options{}) {}

GuessThrottle::GuessThrottle(Options options) : m_options(std::move(options)) {}

bool GuessThrottle::Slowed(const Entry& entry, TimePoint now) const {
    return static_cast<int>(entry.wrongTries.size()) >= m_options.wrongTries &&
           now - entry.wrongTries.front() < m_options.window;
}

void GuessThrottle::Touch(Entry& entry) {
    m_recent.splice(m_recent.begin(), m_recent, entry.recent);
}

GuessThrottle::Verdict GuessThrottle::Admit(const std::string& address,
                                            const std::function<void()>& announce) {
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(address);
        if (found == m_entries.end()) return Verdict::Free;
        Entry& entry = found->second;
        const TimePoint now = m_options.clock();
        if (!Slowed(entry, now)) return Verdict::Free;
        if (entry.waiting >= m_options.waitingPerAddress) return Verdict::Refused;
        ++entry.waiting;
        Touch(entry);
        first = !entry.announced || now - *entry.announced >= m_options.window;
        if (first) entry.announced = now;
    }
    if (first && announce) announce();
    if (m_options.sleep) {
        m_options.sleep(m_options.delay);
    } else {
        std::this_thread::sleep_for(m_options.delay);
    }
    std::lock_guard lock(m_mutex);
    // Forgotten meanwhile only when the address table overflowed.
    if (const auto found = m_entries.find(address); found != m_entries.end())
        --found->second.waiting;
    return Verdict::Slowed;
}

void GuessThrottle::Prune(TimePoint now) {
    while (!m_recent.empty()) {
        const auto oldest = m_entries.find(m_recent.back());
        const Entry& entry = oldest->second;
        const bool expired =
            entry.waiting == 0 && now - entry.wrongTries.back() >= m_options.window;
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
        Prune(now);
        found = m_entries.try_emplace(address).first;
        m_recent.push_front(address);
        found->second.recent = m_recent.begin();
    } else {
        Touch(found->second);
    }
    std::vector<TimePoint>& tries = found->second.wrongTries;
    if (static_cast<int>(tries.size()) >= m_options.wrongTries && !tries.empty())
        tries.erase(tries.begin());
    tries.push_back(now);
}

}  // namespace tavlesrv
