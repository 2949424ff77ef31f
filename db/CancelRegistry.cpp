/*
 * Keeps the open database sockets so another thread can break off calls blocked on them by
 * shutting the sockets down. Register records a socket under a fresh id and a group and returns a
 * move-only Registration whose Reset removes it again. CancelAll affects every socket, now and
 * later; a group from OpenGroup can be cancelled alone and is forgotten by CloseGroup. Group 0
 * stands for no group, and one mutex guards all of the state.
 */
#include "db/CancelRegistry.h"

#include <sys/socket.h>

#include <utility>

namespace tavlesrv {

// The source is left with a null registry, so its Reset does nothing.
CancelRegistry::Registration::Registration(Registration&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)), m_id(std::exchange(other.m_id, 0)) {}

CancelRegistry::Registration& CancelRegistry::Registration::operator=(
    Registration&& other) noexcept {
    if (this != &other) {
        // The registration held now is unregistered before this one takes over the other's.
        Reset();
        m_registry = std::exchange(other.m_registry, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void CancelRegistry::Registration::Reset() noexcept {
    if (m_registry != nullptr) m_registry->Unregister(m_id);
    m_registry = nullptr;
    m_id = 0;
}

CancelRegistry::Registration CancelRegistry::Register(int socket, std::uint64_t group) {
    std::lock_guard lock(m_mutex);
    if (m_cancelled || (group != 0 && m_cancelledGroups.contains(group)))
        ::shutdown(socket, SHUT_RDWR);
    const std::uint64_t id = m_nextId++;
    m_sockets.emplace(id, Entry{socket, group});
    return Registration(this, id);
}

void CancelRegistry::CancelAll() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    // No code in this file clears m_cancelled.
    for (const auto& [id, entry] : m_sockets) ::shutdown(entry.socket, SHUT_RDWR);
}

bool CancelRegistry::Cancelled(std::uint64_t group) const {
    std::lock_guard lock(m_mutex);
    return m_cancelled || (group != 0 && m_cancelledGroups.contains(group));
}

std::uint64_t CancelRegistry::OpenGroup() {
    std::lock_guard lock(m_mutex);
    return m_nextGroup++;
}

void CancelRegistry::CancelGroup(std::uint64_t group) {
    if (group == 0) return;
    std::lock_guard lock(m_mutex);
    m_cancelledGroups.insert(group);
    for (const auto& [id, entry] : m_sockets)
        if (entry.group == group) ::shutdown(entry.socket, SHUT_RDWR);
}

void CancelRegistry::CloseGroup(std::uint64_t group) {
    std::lock_guard lock(m_mutex);
    // After this, new sockets in the group are no longer shut down on registration.
    m_cancelledGroups.erase(group);
}

void CancelRegistry::Unregister(std::uint64_t id) noexcept {
    std::lock_guard lock(m_mutex);
    m_sockets.erase(id);
}

}  // namespace tavlesrv
