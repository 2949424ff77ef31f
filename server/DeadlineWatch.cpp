/*
 * Keeps deadlines in a time-ordered multimap, with m_byId pointing each id at its entry. One
 * thread in Run sleeps until the earliest deadline and runs the expiry with the mutex released.
 * Unwatch either drops a pending entry and returns false, or waits for an expired id's expiry to
 * finish and returns true.
 */
#include "server/DeadlineWatch.h"

#include <utility>

namespace tavlesrv {

// m_thread is the last member, so Run starts only after the maps, the mutex and the stored expiry
// exist.
DeadlineWatch::DeadlineWatch(std::function<void(std::uint64_t)> expire)
    : m_expire(std::move(expire)), m_thread([this] { Run(); }) {}

DeadlineWatch::~DeadlineWatch() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so Run cannot miss it between its check and its wait.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DeadlineWatch::Watch(std::uint64_t id, TimePoint deadline) {
    {
        std::lock_guard lock(m_mutex);
        m_byId[id] = m_byTime.emplace(deadline, id);
    }
    m_wake.notify_all();
}

bool DeadlineWatch::Unwatch(std::uint64_t id) {
    std::unique_lock lock(m_mutex);
    if (const auto found = m_byId.find(id); found != m_byId.end()) {
        m_byTime.erase(found->second);
        m_byId.erase(found);
        return false;
    }
    const auto expired = m_expired.find(id);
    if (expired == m_expired.end()) return false;
    // Its expiry may still be running on the watch thread: it must not outlive the work.
    m_expiryDone.wait(lock, [&] { return m_expired.at(id); });
    m_expired.erase(id);
    return true;
}

void DeadlineWatch::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_byTime.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_byTime.begin();
        // A copy: the entry may be gone (unwatched) while this waits.
        const TimePoint due = first->first;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        const std::uint64_t id = first->second;
        m_byTime.erase(first);
        m_byId.erase(id);
        // false means running: from now on Unwatch waits for this id instead of returning false.
        m_expired[id] = false;
        lock.unlock();
        m_expire(id);
        lock.lock();
        m_expired[id] = true;
        m_expiryDone.notify_all();
    }
}

}  // namespace tavlesrv
