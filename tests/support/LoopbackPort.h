#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/UniqueFd.h"

namespace tavlesrv::test {

// A loopback socket bound to a port of the kernel's choice; listening with the given backlog,
// or closed again (a port nobody listens on) when backlog is negative.
struct LoopbackPort {
    explicit LoopbackPort(int backlog) {
        fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (backlog >= 0)
            ::listen(fd.get(), backlog);
        else
            fd.reset();
    }
    UniqueFd fd;
    int port = 0;
};

// A loopback port nobody listens on at the moment.
inline int FreeLoopbackPort() { return LoopbackPort(-1).port; }

}  // namespace tavlesrv::test
