#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/HttpMessage.h"
#include "server/ServerLog.h"
#include "server/TlsContext.h"

namespace tavlesrv {

struct Binding {
    std::string address;  // empty: every local address, IPv4 and IPv6
    int port = 0;         // 0: a free port
    bool tls = false;
};

// What a real server refuses: slow or idle clients, huge headers and bodies, too many
// connections at once.
struct ListenerLimits {
    std::chrono::seconds readTimeout{30};  // per read or write, and keep-alive idle time
    std::size_t headerLimit = 16 * 1024;
    std::size_t bodyLimit = 1024 * 1024;
    std::size_t maxConnections = 256;
};

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

// The HTTP/HTTPS listener: one accept thread per binding, one thread per connection
// (keep-alive), every request of a connection handled on its thread to the last byte.
class Listener {
public:
    Listener(ServerLogger& logger, ServerState& state, RequestHandler handler,
             ListenerLimits limits = {});
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds every binding and starts accepting; throws std::runtime_error with the reason
    // when a binding or the TLS files fail, leaving the listener inactive.
    void Activate(const std::vector<Binding>& bindings, const TlsSettings& tls);
    // Stops accepting, shuts every open connection down and joins every thread.
    void Deactivate();
    bool Active() const { return m_active.load(); }
    // The ports actually bound, in binding order (an address of "" may bind two sockets).
    std::vector<std::uint16_t> BoundPorts() const;
    std::size_t OpenConnections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    std::atomic<bool> m_active{false};
};

}  // namespace tavlesrv
