#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace tavlesrv {

// The database sockets of the requests in flight, so that stopping the listener can end a
// query that waits on a lock or a hung server: shutting a socket down makes the blocked call
// return with "lost connection" at once. A socket stays registered exactly as long as its
// descriptor is open, so a reused descriptor number is never shut down by mistake.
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

    // A socket registered after CancelAll is shut down at once.
    Registration Register(int socket);
    // Shuts every registered socket down, now and from now on.
    void CancelAll();
    bool Cancelled() const;

private:
    void Unregister(std::uint64_t id) noexcept;

    mutable std::mutex m_mutex;
    std::unordered_map<std::uint64_t, int> m_sockets;
    std::uint64_t m_nextId = 1;
    bool m_cancelled = false;
};

}  // namespace tavlesrv
