#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tavlesrv {

// The hand-over of finished log-view lines from any thread to the window thread. Pushing
// never waits for the reader; it only takes a short lock. When the reader falls behind by
// more than the capacity, the oldest lines are dropped and counted, so memory stays
// bounded (the log file has every line anyway).
class ServerViewQueue {
public:
    struct Batch {
        std::vector<std::string> lines;  // in the order they were pushed
        std::uint64_t dropped = 0;       // lines lost before these since the previous take
        // When the oldest of these (or of the dropped ones) was pushed: how long the view
        // has been behind.
        std::chrono::steady_clock::time_point waitingSince;
    };

    explicit ServerViewQueue(std::size_t capacity);
    ServerViewQueue(const ServerViewQueue&) = delete;
    ServerViewQueue& operator=(const ServerViewQueue&) = delete;

    // Any thread.
    void Push(std::string line);
    // Takes every waiting line at once.
    Batch TakeAll();

    std::size_t Capacity() const { return m_capacity; }
    // Every line dropped since construction.
    std::uint64_t DroppedTotal() const;

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_droppedTotal = 0;
    std::chrono::steady_clock::time_point m_waitingSince;
};

}  // namespace tavlesrv
