#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/HttpMessage.h"
#include "server/ServerLog.h"
#include "server/ServerState.h"
#include "server/TlsContext.h"

namespace tavlesrv {

struct Binding {
    std::string address;  // empty: every local address, IPv4 and IPv6
    int port = 0;         // 0: a free port
    bool tls = false;
};

// What a real server refuses: slow or idle clients, huge heads, bodies and fields, more
// connections than its descriptors allow, one address taking every connection.
struct ListenerLimits {
    std::chrono::milliseconds headTimeout{std::chrono::seconds(10)};  // from the head's first byte
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(15)};  // waiting for a request
    std::chrono::milliseconds bodyTimeout{std::chrono::seconds(30)};  // the body; each write
    std::size_t headerLimit = 16 * 1024;
    std::size_t bodyLimit = 1024 * 1024;
    std::size_t fieldLimit = 4 * 1024;  // one query or form value, decoded
    std::size_t maxConnections = 0;     // 0: from the descriptor limit at activation
    std::size_t maxPerAddress = 64;     // open connections of one client address
    std::size_t ioThreads = 0;          // 0: one per core
    std::size_t workers = 16;           // threads for the database routes
    std::size_t queueLength = 256;      // requests waiting for a worker; past it, 503
    std::size_t workersPerAddress = 4;  // workers one client address holds at a time
    std::size_t queuePerAddress = 32;   // requests of one address waiting; past it, 503
    // Bytes of files held open for sending (slow readers' pages and documents), in all and
    // per address; past either, the address's new requests get 503.
    std::uint64_t heldBytes = 512ull * 1024 * 1024;
    std::uint64_t heldBytesPerAddress = 64ull * 1024 * 1024;
    // A database request's connect, queries and fetches together; past it, 500.
    std::chrono::milliseconds databaseDeadline{std::chrono::seconds(15)};
    // Refusal lines of one kind at most this often; the rest are summed up.
    std::chrono::milliseconds refusalLogInterval{std::chrono::seconds(1)};
};

// The connection cap a descriptor limit allows: what is left after the descriptors the
// program and the workers (database socket, files) need.
std::size_t ConnectionCapFor(std::size_t descriptorLimit, std::size_t workers);

// A binding that cannot be opened: the operator's text and the system's error number
// (EINVAL for an address or port that is not one).
class BindingError : public std::runtime_error {
public:
    BindingError(const std::string& text, int code) : std::runtime_error(text), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

// Opens the binding's socket exactly as an activation would and closes it again at once;
// throws BindingError with the activation's text when it cannot be opened.
void ProbeBinding(const Binding& binding);

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

// Where and when the listener runs a request, decided as soon as it has been read.
struct RequestPlan {
    // False: the request touches no database and runs at once on the I/O thread that read
    // it, so a slow or stalled database never delays it.
    bool database = true;
    // Waited out on a timer of the connection before the request runs (slowed guessing).
    std::chrono::milliseconds delay{0};
    // True: answered 503 at once, not run.
    bool refused = false;
    // A "FEIL:" line for the log, summed per kind and second; empty: none.
    std::string reportKind;
    std::string report;
};
using RequestPlanner = std::function<RequestPlan(const HttpRequest&)>;

// The HTTP/HTTPS listener. A few I/O threads run every connection asynchronously, so an idle
// or slow client costs a socket and a few kilobytes. A request that touches no database runs
// on the I/O thread that read it; a database request runs on a worker thread from dispatch
// to its finished response, which goes back to the I/O threads for sending. Either way one
// thread runs it from start to finish (the settings store's per-thread section and the
// request numbering rely on it). Without a planner every request is a database request.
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
    // Decides each request's plan from the next activation on.
    void SetPlanner(RequestPlanner planner) { m_planner = std::move(planner); }
    // Stops accepting, cancels the requests' database calls, closes every connection and
    // joins every thread; quick whatever the clients and the database do.
    void Deactivate();
    bool Active() const { return m_active.load(); }
    // The ports actually bound, in binding order (an address of "" may bind two sockets).
    std::vector<std::uint16_t> BoundPorts() const;
    std::size_t OpenConnections() const;
    // The connection cap in force (derived at activation when not given).
    std::size_t ConnectionCap() const;

    struct Run;

private:
    ServerLogger& m_logger;
    ServerState& m_state;
    RequestHandler m_handler;
    RequestPlanner m_planner;
    ListenerLimits m_limits;
    std::unique_ptr<Run> m_run;
    std::atomic<bool> m_active{false};
};

}  // namespace tavlesrv
