#include "ui/ServerViewQueue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tavlesrv {

ServerViewQueue::ServerViewQueue(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1)) {}

void ServerViewQueue::Push(std::string line) {
    std::lock_guard lock(m_mutex);
    // One clock reading per batch, not per line.
    if (m_lines.empty() && m_dropped == 0) m_waitingSince = std::chrono::steady_clock::now();
    if (m_lines.size() >= m_capacity) {
        m_lines.pop_front();
        ++m_dropped;
        ++m_droppedTotal;
    }
    m_lines.push_back(std::move(line));
}

ServerViewQueue::Batch ServerViewQueue::TakeAll() {
    std::deque<std::string> taken;
    Batch batch;
    {
        std::lock_guard lock(m_mutex);
        taken.swap(m_lines);
        batch.dropped = std::exchange(m_dropped, 0);
        batch.waitingSince = m_waitingSince;
    }
    // The strings move outside the lock, so a pushing thread waits for a swap only.
    batch.lines.assign(std::make_move_iterator(taken.begin()),
                       std::make_move_iterator(taken.end()));
    return batch;
}

std::uint64_t ServerViewQueue::DroppedTotal() const {
    std::lock_guard lock(m_mutex);
    return m_droppedTotal;
}

}  // namespace tavlesrv
