/*
 * Counts admitted connections in total and per client address, and keeps weak references to the
 * added ones, all under one mutex. A connection is Admit-ted first and Add-ed once it exists. Its
 * slot comes back only through Remove with the same address, and StopAll reaches only connections
 * that were added and are still alive.
 */
#include "server/ConnectionTable.h"

#include <vector>

namespace tavlesrv {

// The total cap is tested before any map entry is made. operator[] creates a zero entry for a new
// address, which is erased again when addressCap is 0, so a refusal leaves no entry behind.
// Example: addressCap 2 with 2 open gives AddressFull and leaves the counts unchanged.
ConnectionTable::Admission ConnectionTable::Admit(const std::string& address,
                                                  std::size_t totalCap, std::size_t addressCap) {
    std::lock_guard lock(m_mutex);
    if (m_total >= totalCap) return Admission::TotalFull;
    std::size_t& fromAddress = m_perAddress[address];
    if (fromAddress >= addressCap) {
        if (fromAddress == 0) m_perAddress.erase(address);
        return Admission::AddressFull;
    }
    ++fromAddress;
    ++m_total;
    return Admission::Admitted;
}

void ConnectionTable::Add(StoppableConnection* key, std::weak_ptr<StoppableConnection> connection) {
    std::lock_guard lock(m_mutex);
    m_open.emplace(key, std::move(connection));
}

// m_total never goes below zero. An address is erased when its count reaches zero, so the map
// holds only addresses with open connections and OpenFrom gives 0 for the rest.
void ConnectionTable::Remove(StoppableConnection* key, const std::string& address) {
    std::lock_guard lock(m_mutex);
    if (key != nullptr) m_open.erase(key);
    if (m_total > 0) --m_total;
    const auto found = m_perAddress.find(address);
    if (found != m_perAddress.end() && --found->second == 0) m_perAddress.erase(found);
}

// lock() skips connections already destroyed. The strong references taken under the lock keep the
// others alive until Stop has been called.
void ConnectionTable::StopAll() {
    std::vector<std::shared_ptr<StoppableConnection>> open;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, connection] : m_open)
            if (auto alive = connection.lock()) open.push_back(std::move(alive));
    }
    // Outside the lock: releasing the last reference ends a connection, which counts itself out.
    for (const auto& connection : open) connection->Stop();
}

std::size_t ConnectionTable::Open() const {
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::size_t ConnectionTable::OpenFrom(const std::string& address) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_perAddress.find(address);
    return found == m_perAddress.end() ? 0 : found->second;
}

}  // namespace tavlesrv
