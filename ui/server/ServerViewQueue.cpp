/*
 * Implements the bounded hand-over. Every push takes the mutex, evicts the oldest lines until the
 * new one fits both capacities, then appends it. TakeAll swaps the whole deque out under the lock
 * and resets the byte count and the per-batch drop count, while the total keeps growing.
 */
#include "ui/server/ServerViewQueue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tavlesrv {

// A capacity of 0 is raised to 1.
ServerViewQueue::ServerViewQueue(std::size_t capacity, std::size_t byteCapacity)
    : m_capacity(std::max<std::size_t>(capacity, 1)), m_byteCapacity(byteCapacity) {}

void ServerViewQueue::Push(std::string line) {
    std::lock_guard lock(m_mutex);
    PushLocked(std::move(line));
}

void ServerViewQueue::PushAll(std::vector<std::string> lines) {
    std::lock_guard lock(m_mutex);
    for (std::string& line : lines) PushLocked(std::move(line));
}

void ServerViewQueue::PushLocked(std::string line) {
    // One clock reading per batch, not per line.
    if (m_lines.empty() && m_dropped == 0) m_waitingSince = std::chrono::steady_clock::now();
    // Stops once empty, so an oversized line stays alone. With byteCapacity 10, lines of 4 and 4
    // bytes, and 5 pushed: 8+5>10 drops the first, and then 4+5 fits.
    while (!m_lines.empty() &&
           (m_lines.size() >= m_capacity || m_bytes + line.size() > m_byteCapacity)) {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
        ++m_dropped;
        ++m_droppedTotal;
    }
    m_bytes += line.size();
    m_lines.push_back(std::move(line));
}

ServerViewQueue::Batch ServerViewQueue::TakeAll() {
    std::deque<std::string> taken;
    Batch batch;
    {
        std::lock_guard lock(m_mutex);
        taken.swap(m_lines);
        m_bytes = 0;
        // Zeroing this lets the next push into the empty queue restart waitingSince.
        batch.dropped = std::exchange(m_dropped, 0);
        batch.waitingSince = m_waitingSince;
    }
    // The strings move outside the lock, so a pushing thread waits for a swap only.
    batch.lines.assign(std::make_move_iterator(taken.begin()),
                       std::make_move_iterator(taken.end()));
    return batch;
}

std::size_t ServerViewQueue::WaitingBytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::uint64_t ServerViewQueue::DroppedTotal() const {
    std::lock_guard lock(m_mutex);
    return m_droppedTotal;
}

}  // namespace tavlesrv
