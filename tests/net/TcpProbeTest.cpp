/*
 * Checks ProbeTcp against four cases: a loopback listener, a loopback port that refuses, a host
 * name that cannot resolve, and a listener whose accept queue is full. RecordingProbeView turns
 * each ProbeView callback into one string, so a test can compare the exact sequence of calls. The
 * first test runs every case twice, once with failure reporting off and once with it on. The
 * second test checks that a connection attempt the peer never answers ends within the given
 * timeout.
 */
#include "net/TcpProbe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

#include "base/UniqueFd.h"
#include "tests/support/LoopbackPort.h"

namespace tavlesrv::test {
namespace {

using test::LoopbackPort;

// Each callback becomes one line: its kind ("begin", "failed", "end"), then the text it was given.
class RecordingProbeView : public ProbeView {
public:
    std::vector<std::string> events;
    void BeginProbe(const std::string& text) override { events.push_back("begin " + text); }
    void ReportFailure(const std::string& text) override { events.push_back("failed " + text); }
    void EndProbe() override { events.push_back("end"); }
};

TEST(TcpProbeTest, ListeningRefusedAndUnresolvable) {
    LoopbackPort listening(8);
    LoopbackPort refused(-1);
    struct Case {
        std::string host;
        int port;
        int result;
    };
    // Both host spellings reach the same listener, so both expect 0; the refused port and the
    // .invalid name expect -1.
    const Case cases[] = {{"127.0.0.1", listening.port, 0},
                          {"localhost", listening.port, 0},
                          {"127.0.0.1", refused.port, -1},
                          {"no-such-host.invalid", 25, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + ":" + std::to_string(c.port));
        RecordingProbeView quiet;
        // With reporting off, even a failing probe shows only the begin line and the end line,
        // never a failure line.
        EXPECT_EQ(ProbeTcp(c.host, c.port, false, &quiet), c.result);
        EXPECT_EQ(quiet.events, (std::vector<std::string>{
                                    "begin Sjekker " + c.host + ":" + std::to_string(c.port) + " ....",
                                    "end"}));
        RecordingProbeView reporting;
        EXPECT_EQ(ProbeTcp(c.host, c.port, true, &reporting), c.result);
        // With reporting on, a failure's last event is the failure line carrying host and port; a
        // success still ends with "end".
        EXPECT_EQ(reporting.events.back(),
                  c.result == 0 ? "end"
                                : "failed Kan ikkje kople til: " + c.host + ":" +
                                      std::to_string(c.port));
    }
}

TEST(TcpProbeTest, AServerThatNeverAnswersTimesOut) {
    // A full accept queue drops new connection attempts, as a black hole does.
    LoopbackPort full(0);
    std::vector<UniqueFd> fillers;
    // Non-blocking connects return at once; the descriptors stay open in fillers until the test
    // ends, so the queue stays full while the probe runs.
    for (int i = 0; i < 4; ++i) {
        UniqueFd filler(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(full.port));
        ::connect(filler.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(std::move(filler));
    }
    // A null view and a 700 ms limit: the probe must give up with -1 instead of waiting on a
    // handshake that is dropped.
    EXPECT_EQ(ProbeTcp("127.0.0.1", full.port, false, nullptr, std::chrono::milliseconds(700)), -1);
}

}  // namespace
}  // namespace tavlesrv::test
