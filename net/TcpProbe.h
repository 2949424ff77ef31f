#pragma once

#include <chrono>
#include <string>

namespace tavlesrv {

// Opens a plain TCP connection to host:port and closes it at once. True when the
// connection was accepted. A zero time-out leaves the wait to the system's connect time-out.
bool TcpConnects(const std::string& host, unsigned short port,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());

// The check window's part in a probe.
class ProbeView {
public:
    virtual ~ProbeView() = default;
    virtual void BeginProbe(const std::string& text) = 0;     // shown, checking colour
    virtual void ReportFailure(const std::string& text) = 0;  // failure colour, "O&k" shown
    virtual void EndProbe() = 0;                              // closed
};

// 0 when a connection to host:port could be opened, -1 otherwise (nothing is logged). With
// reportFailure the view keeps "Kan ikkje kople til: host:port" up after a failure.
int ProbeTcp(const std::string& host, int port, bool reportFailure, ProbeView* view,
             std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());

}  // namespace tavlesrv
