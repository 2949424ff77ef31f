/*
 * Checks whether a TCP port answers. It resolves the host, tries each resolved address in turn and
 * succeeds at the first accepted connection. ProbeTcp wraps that check with the check window's
 * messages and a 0/-1 result. A positive time-out switches each attempt to a non-blocking connect
 * followed by poll.
 */
#include "net/TcpProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "base/UniqueFd.h"

namespace tavlesrv {

namespace {

bool ConnectOne(const addrinfo& address, std::chrono::milliseconds timeout) {
    UniqueFd socket(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC,
                             address.ai_protocol));
    if (!socket.valid()) return false;
    // A zero or negative time-out means a blocking connect, ended only by the system's own connect
    // time-out.
    if (timeout.count() <= 0) {
        int result;
        do {
            result = ::connect(socket.get(), address.ai_addr, address.ai_addrlen);
        } while (result != 0 && errno == EINTR);
        return result == 0;
    }
    const int flags = ::fcntl(socket.get(), F_GETFL);
    ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK);
    if (::connect(socket.get(), address.ai_addr, address.ai_addrlen) == 0) return true;
    if (errno != EINPROGRESS) return false;
    pollfd wait{socket.get(), POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&wait, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // Zero means the time-out passed without the socket becoming writable.
    if (ready <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    // Being writable only says the attempt finished; SO_ERROR tells whether the connection was
    // accepted or refused.
    return ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

bool TcpConnects(const std::string& host, unsigned short port, std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    // The time-out applies to each address separately, so a host that resolves to two unreachable
    // addresses can take about twice the time-out.
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next)
        if (ConnectOne(*address, timeout)) return true;
    return false;
}

int ProbeTcp(const std::string& host, int port, bool reportFailure, ProbeView* view,
             std::chrono::milliseconds timeout) {
    const std::string where = host + ":" + std::to_string(port);
    if (view) view->BeginProbe("Sjekker " + where + " ....");
    // The port as the 16-bit value a TCP client takes.
    const auto port16 = static_cast<std::uint16_t>(port);
    const int result = TcpConnects(host, port16, timeout) ? 0 : -1;
    if (view) {
        // Without reportFailure, a failed probe closes the window just as a successful one does.
        if (reportFailure && result == -1)
            view->ReportFailure("Kan ikkje kople til: " + where);
        else
            view->EndProbe();
    }
    return result;
}

}  // namespace tavlesrv
