#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace tavlesrv {

// The hand-over of finished log-view lines from any thread to the window thread. Pushing
// never waits for the reader; it only takes a short lock. When the reader falls behind by
// more than the capacity in lines or in bytes, the oldest lines are dropped and counted, so
// memory stays bounded however long the lines (the log file has every line anyway). A
// single line longer than the byte capacity is kept, alone.
class ServerViewQueue {
public:
    struct Batch {
        std::vector<std::string> lines;  // in the order they were pushed
        std::uint64_t dropped = 0;       // lines lost before these since the previous take
        // When the oldest of these (or of the dropped ones) was pushed: how long the view
        // has been behind.
        std::chrono::steady_clock::time_point waitingSince;
    };

    // byteCapacity: the text bytes waiting at most; the default bounds lines only.
    explicit ServerViewQueue(std::size_t capacity,
                             std::size_t byteCapacity = std::numeric_limits<std::size_t>::max());
    ServerViewQueue(const ServerViewQueue&) = delete;
    ServerViewQueue& operator=(const ServerViewQueue&) = delete;

    // Any thread.
    void Push(std::string line);
    // Several lines, in order, under one lock.
    void PushAll(std::vector<std::string> lines);
    // Takes every waiting line at once.
    Batch TakeAll();

    std::size_t Capacity() const { return m_capacity; }
    std::size_t ByteCapacity() const { return m_byteCapacity; }
    // The text bytes waiting now.
    std::size_t WaitingBytes() const;
    // Every line dropped since construction.
    std::uint64_t DroppedTotal() const;

private:
    void PushLocked(std::string line);

    const std::size_t m_capacity;
    const std::size_t m_byteCapacity;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;
    std::size_t m_bytes = 0;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_droppedTotal = 0;
    std::chrono::steady_clock::time_point m_waitingSince;
};

}  // namespace tavlesrv
