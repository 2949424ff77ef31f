#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tavlesrv {

// Deadlines of work that blocks where no timer can reach it (a database call): one thread
// sleeps until the earliest deadline and runs the expiry for each one that passes, so the
// blocked work can be ended from outside (its socket shut down).
class DeadlineWatch {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit DeadlineWatch(std::function<void(std::uint64_t id)> expire);
    ~DeadlineWatch();
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

    void Watch(std::uint64_t id, TimePoint deadline);
    // Stops watching; true when the deadline had passed and its expiry ran (or is running:
    // it has finished when this returns).
    bool Unwatch(std::uint64_t id);

private:
    void Run();

    const std::function<void(std::uint64_t)> m_expire;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<TimePoint, std::uint64_t> m_byTime;
    std::unordered_map<std::uint64_t, std::multimap<TimePoint, std::uint64_t>::iterator> m_byId;
    std::unordered_map<std::uint64_t, bool> m_expired;  // id -> its expiry has finished
    std::condition_variable m_expiryDone;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace tavlesrv
