/*
 * Tracks open sockets under numeric ids so that CancelAll can shut all of them down from another
 * thread. Register stores a socket and returns a move-only Registration handle. When that handle
 * is destroyed or Reset, it erases the entry through Unregister. One mutex guards the map, the id
 * counter and the cancelled flag.
 */
#include "server/CancelRegistry.h"

#include <sys/socket.h>

#include <utility>

namespace tavlesrv {

// The source is left with a null registry and id 0, so only one handle will ever unregister the
// entry.
CancelRegistry::Registration::Registration(Registration&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)), m_id(std::exchange(other.m_id, 0)) {}

CancelRegistry::Registration& CancelRegistry::Registration::operator=(
    Registration&& other) noexcept {
    if (this != &other) {
        // The entry this handle already owns is dropped before it takes over the other's.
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

CancelRegistry::Registration CancelRegistry::Register(int socket) {
    std::lock_guard lock(m_mutex);
    // The socket is shut down but still stored. It stays in the map until its handle lets go.
    if (m_cancelled) ::shutdown(socket, SHUT_RDWR);
    // Ids start at 1, so the id 0 held by an empty handle never names an entry.
    const std::uint64_t id = m_nextId++;
    m_sockets.emplace(id, socket);
    return Registration(this, id);
}

void CancelRegistry::CancelAll() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    // shutdown only ends traffic on the socket. The descriptor stays open and the entry stays in
    // the map.
    for (const auto& [id, socket] : m_sockets) ::shutdown(socket, SHUT_RDWR);
}

bool CancelRegistry::Cancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void CancelRegistry::Unregister(std::uint64_t id) noexcept {
    std::lock_guard lock(m_mutex);
    m_sockets.erase(id);
}

}  // namespace tavlesrv
