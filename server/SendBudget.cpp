/*
 * Counts bytes held for sending, in all and per address, under one mutex. Check only reads the
 * counts, while Hold and Release add and subtract the same amount for an address.
 */
#include "server/SendBudget.h"

namespace tavlesrv {

SendBudget::State SendBudget::Check(const std::string& address) const {
    std::lock_guard lock(m_mutex);
    // Check compares what is held so far, so one request may go past a bound; only the requests
    // checked after it are refused.
    if (m_held >= m_total) return State::TotalFull;
    const auto found = m_byAddress.find(address);
    if (found != m_byAddress.end() && found->second >= m_perAddress) return State::AddressFull;
    return State::Room;
}

void SendBudget::Hold(const std::string& address, std::uint64_t bytes) {
    if (bytes == 0) return;
    std::lock_guard lock(m_mutex);
    m_held += bytes;
    m_byAddress[address] += bytes;
}

void SendBudget::Release(const std::string& address, std::uint64_t bytes) {
    if (bytes == 0) return;
    std::lock_guard lock(m_mutex);
    m_held -= bytes;
    const auto found = m_byAddress.find(address);
    if (found == m_byAddress.end()) return;
    found->second -= bytes;
    // Entries that reach zero are dropped, so the map keeps only addresses that still hold bytes.
    if (found->second == 0) m_byAddress.erase(found);
}

std::uint64_t SendBudget::Held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

}  // namespace tavlesrv
