#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace tavlesrv {

// The database sockets of the requests in flight, so that stopping the listener can end a
// query that waits on a lock or a hung server: shutting a socket down makes the blocked call
// return with "lost connection" at once. A socket stays registered exactly as long as its
// descriptor is open, so a reused descriptor number is never shut down by mistake. Sockets
// may belong to a group (one request's), which can be cancelled alone (its deadline passed).
class CancelRegistry {
public:
    // Unregisters on destruction; must go before its descriptor is closed.
    class Registration {
    public:
        Registration() = default;
        ~Registration() { Reset(); }
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        void Reset() noexcept;
        bool Active() const { return m_registry != nullptr; }

    private:
        friend class CancelRegistry;
        Registration(CancelRegistry* registry, std::uint64_t id) : m_registry(registry), m_id(id) {}
        CancelRegistry* m_registry = nullptr;
        std::uint64_t m_id = 0;
    };

    CancelRegistry() = default;
    CancelRegistry(const CancelRegistry&) = delete;
    CancelRegistry& operator=(const CancelRegistry&) = delete;

    // A socket registered after CancelAll, or in a cancelled group, is shut down at once.
    // Group 0 is no group.
    Registration Register(int socket, std::uint64_t group = 0);
    // Shuts every registered socket down, now and from now on.
    void CancelAll();
    bool Cancelled(std::uint64_t group = 0) const;

    // A new group for one request's sockets; closed by CloseGroup once the request is done.
    std::uint64_t OpenGroup();
    // Shuts the group's sockets down, now and from now on (until it is closed).
    void CancelGroup(std::uint64_t group);
    void CloseGroup(std::uint64_t group);

private:
    struct Entry {
        int socket;
        std::uint64_t group;
    };
    void Unregister(std::uint64_t id) noexcept;

    mutable std::mutex m_mutex;
    std::unordered_map<std::uint64_t, Entry> m_sockets;
    std::unordered_set<std::uint64_t> m_cancelledGroups;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_nextGroup = 1;
    bool m_cancelled = false;
};

}  // namespace tavlesrv
