// The listener against hostile clients and a careless network: floods of connections, running
// out of descriptors, oversized fields, protocol tricks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/LogHook.h"
#include "server/Listener.h"
#include "tests/server/HttpTestClient.h"

namespace tavlesrv {
namespace {

using test::HttpClient;

// Joins the method, path and raw query as the body. So GET /svar?n=3 comes back as "GET
// /svar?n=3", and a request without a query ends in a bare "?".
HttpResponse Echo(const HttpRequest& request) {
    HttpResponse response;
    response.contentType = "text/plain";
    response.body = request.method + " " + request.path + "?" + request.rawQuery;
    return response;
}

// The descriptor limit of this process, put back when the test ends.
class DescriptorLimit {
public:
    // The limit is read once here and written back in full by the destructor, so any SetSoft
    // change lasts only for the test's scope.
    DescriptorLimit() { ::getrlimit(RLIMIT_NOFILE, &m_saved); }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    // Changes only the soft limit and keeps the saved hard one. Returns false when setrlimit
    // refuses, as it does for a soft value above the hard limit.
    bool SetSoft(rlim_t soft) {
        rlimit limit = m_saved;
        limit.rlim_cur = soft;
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    rlim_t Hard() const { return m_saved.rlim_max; }

private:
    rlimit m_saved{};
};

class ListenerLimitsTest : public ::testing::Test {
protected:
    // Builds the listener from the current limits, so a test must set limits before calling this.
    // The counter is atomic and the paths are guarded by the mutex, so the test thread can read
    // them while requests are handled.
    std::uint16_t Start() {
        listener = std::make_unique<Listener>(
            logger, state,
            [this](const HttpRequest& request) {
                ++calls;
                {
                    std::lock_guard lock(mutex);
                    paths.push_back(request.path);
                }
                return Echo(request);
            },
            limits);
        // Port 0 lets the system choose, and the chosen port is read back from the first binding.
        listener->Activate({{"", 0}}, TlsSettings{});
        port = listener->BoundPorts().at(0);
        return port;
    }

    // Every request of the client answered with 200 on one connection.
    void ExpectAnswers(const std::string& address, int requests) {
        // Every request goes over the one connection, so this also checks that the listener keeps
        // the connection open between answers.
        HttpClient client = HttpClient::Connect(address, port);
        ASSERT_TRUE(client.Connected()) << address;
        for (int i = 0; i < requests; ++i) {
            const std::string target = "/svar?n=" + std::to_string(i);
            const auto reply = client.Request("GET", target);
            ASSERT_TRUE(reply.has_value()) << address << " request " << i;
            EXPECT_EQ(reply->status, 200);
            EXPECT_EQ(reply->body, "GET /svar?n=" + std::to_string(i));
        }
    }

    ListenerLimits limits;
    test::RecordingEvents events;
    ServerLogger logger{events, ProcessLogSink()};
    ServerState state;
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::vector<std::string> paths;
    std::unique_ptr<Listener> listener;
    std::uint16_t port = 0;
};

// The expectations fix the numbers. 1024 descriptors with 16 workers leave 1024 - 64 - 64 = 896
// connections, and 65536 leave 65536 - 128 = 65408. 100 would leave nothing after those reserves,
// so the cap falls back to 16.
TEST(ConnectionCap, FollowsTheDescriptorLimitWithRoomForTheWorkers) {
    EXPECT_EQ(ConnectionCapFor(1024, 16), 1024u - 64 - 64);
    EXPECT_EQ(ConnectionCapFor(65536, 16), 65536u - 128);
    EXPECT_EQ(ConnectionCapFor(100, 16), 16u);  // never none at all
}

TEST_F(ListenerLimitsTest, ASecondAddressIsServedWhileTheFirstFloodsWithIdleAndSlowSockets) {
    limits.maxPerAddress = 64;
    Start();
    // 200 sockets from one address: silent ones, and ones that send half a head.
    std::vector<HttpClient> flood;
    for (int i = 0; i < 200; ++i) {
        HttpClient client = HttpClient::Connect("127.0.0.1", port);
        if (!client.Connected()) continue;
        // The head stops inside a header value and never gets its blank line, so these requests
        // never complete.
        if (i % 2 == 1) client.Send("GET /treig HTTP/1.1\r\nHost: t\r\nX-Vent: ");
        flood.push_back(std::move(client));
    }
    ASSERT_TRUE(test::WaitUntil([&] { return listener->OpenConnections() == 64; }))
        << listener->OpenConnections();
    // And keeps reconnecting while the other client works.
    std::atomic<bool> flooding{true};
    std::thread reconnecting([&] {
        while (flooding.load()) HttpClient::Connect("127.0.0.1", port).Send("GET /");
    });
    ExpectAnswers("127.0.0.2", 50);
    flooding = false;
    reconnecting.join();
    EXPECT_EQ(calls.load(), 50);
    // The refusals are summed up, not one line each.
    EXPECT_GE(events.Count("FEIL: for mange tilkoplingar frå 127.0.0.1 (64)"), 1u);
    // Fewer than 20 error lines for well over a hundred refusals shows the refusals are logged as
    // summaries.
    EXPECT_LT(events.Count("FEIL:"), 20u) << events.Dump();
}

// A zero refusal log interval makes each refused request log at once, which the per-case wait for
// one more error line relies on.
TEST_F(ListenerLimitsTest, FieldsOverTheLimitAreRefusedBeforeDispatch) {
    limits.fieldLimit = 4096;
    limits.refusalLogInterval = std::chrono::milliseconds(0);
    Start();
    const std::string big(4097, 'a');
    const std::string fits(4096, 'a');
    struct Case {
        std::string name;
        std::string request;
        int status;
    };
    // The limit is 4096 bytes per field. 4097 bytes are refused with 414 in the target and 413 in
    // a form body, while exactly 4096 pass. The plus-sign case checks the decoded length, not the
    // raw one.
    const std::vector<Case> cases = {
        {"query value", HttpClient::Format("GET", "/documentlist?text=" + big), 414},
        {"query name", HttpClient::Format("GET", "/documentlist?" + big + "=1"), 414},
        {"path", HttpClient::Format("GET", "/" + big), 414},
        {"percent-encoded value counts decoded",
         HttpClient::Format("GET", "/documentlist?text=" + std::string(4097, '+')), 414},
        {"form value",
         HttpClient::Format("POST", "/documentlist",
                            {"Content-Type: application/x-www-form-urlencoded"},
                            "days=1&text=" + big),
         413},
        {"value at the limit", HttpClient::Format("GET", "/documentlist?text=" + fits), 200},
        {"form value at the limit",
         HttpClient::Format("POST", "/documentlist",
                            {"Content-Type: application/x-www-form-urlencoded"}, "text=" + fits),
         200},
    };
    int dispatched = 0;
    // Each case uses a fresh connection, so a refusal that closes its connection cannot affect the
    // next case.
    for (const Case& c : cases) {
        const std::size_t errorsBefore = events.Count("FEIL:");
        HttpClient client = HttpClient::Connect("127.0.0.1", port);
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        const auto reply = client.Read();
        ASSERT_TRUE(reply.has_value()) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        if (c.status == 200) {
            ++dispatched;
        } else {
            EXPECT_TRUE(events.WaitFor("FEIL:", errorsBefore + 1)) << c.name;
            // One short line: the field itself is never logged.
            for (const std::string& line : events.Lines())
                EXPECT_LT(line.size(), 300u) << c.name;
        }
    }
    // Only the cases answered with 200 reached the handler, so any refused field that slipped
    // through would raise the count.
    EXPECT_EQ(calls.load(), dispatched);
}

TEST_F(ListenerLimitsTest, ProtocolTricksGetTheirOwnAnswers) {
    limits.refusalLogInterval = std::chrono::milliseconds(0);
    Start();
    struct Case {
        std::string name;
        std::string request;
        int status;
        std::string path;  // what the handler saw, for answered requests
    };
    // The gzip case sends a second request right after the refused one; a 501, a closed connection
    // and an unchanged call count show /smuglar was never handled. The absolute-form cases show
    // the handler sees only the path, with the scheme matched in any case and "/" when the target
    // has none.
    const std::vector<Case> cases = {
        {"transfer coding other than chunked",
         "POST /documentlist HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\n\r\n"
         "GET /smuglar HTTP/1.1\r\nHost: t\r\n\r\n",
         501, ""},
        {"HTTP/1.1 without Host", "GET /contactlist HTTP/1.1\r\n\r\n", 400, ""},
        {"HTTP/1.0 without Host", "GET /contactlist HTTP/1.0\r\n\r\n", 200, "/contactlist"},
        {"absolute-form target",
         "GET http://127.0.0.1:80/contactlist?x=1 HTTP/1.1\r\nHost: t\r\n\r\n", 200,
         "/contactlist"},
        {"absolute-form without a path", "GET HTTPS://t HTTP/1.1\r\nHost: t\r\n\r\n", 200, "/"},
        {"target that is no path", "GET contactlist HTTP/1.1\r\nHost: t\r\n\r\n", 400, ""},
    };
    for (const Case& c : cases) {
        const std::size_t errorsBefore = events.Count("FEIL:");
        const int callsBefore = calls.load();
        HttpClient client = HttpClient::Connect("127.0.0.1", port);
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        const auto reply = client.Read();
        ASSERT_TRUE(reply.has_value()) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        if (c.status == 200) {
            EXPECT_EQ(calls.load(), callsBefore + 1) << c.name;
            std::lock_guard lock(mutex);
            EXPECT_EQ(paths.back(), c.path) << c.name;
        } else {
            EXPECT_TRUE(events.WaitFor("FEIL:", errorsBefore + 1)) << c.name;
            // A refused request closes its connection, so nothing sent after it on that connection
            // can be handled.
            EXPECT_TRUE(client.WaitForClose()) << c.name;
            EXPECT_EQ(calls.load(), callsBefore) << c.name << ": nothing smuggled through";
        }
    }
    // Each of these two refusals logs exactly one line across all the cases.
    EXPECT_EQ(events.Count("FEIL: overføringskodinga"), 1u) << events.Dump();
    EXPECT_EQ(events.Count("FEIL: førespurnad utan Host"), 1u) << events.Dump();
}

// One worker and a queue of one. The test thread locks the gate before the listener exists and the
// handler blocks on it, so the first request holds the only worker until the gate opens.
TEST_F(ListenerLimitsTest, AFullQueueOfWaitingRequestsGets503) {
    limits.workers = 1;
    limits.queueLength = 1;
    std::mutex gate;
    std::unique_lock closed(gate);
    std::atomic<bool> working{false};
    listener = std::make_unique<Listener>(
        logger, state,
        [&](const HttpRequest& request) {
            working = true;
            std::lock_guard wait(gate);  // held until the test opens the gate
            return Echo(request);
        },
        limits);
    listener->Activate({{"127.0.0.1", 0}}, TlsSettings{});
    port = listener->BoundPorts().at(0);
    // One request on the only worker, one in the queue of one: the next is refused.
    HttpClient running = HttpClient::Connect("127.0.0.1", port);
    ASSERT_TRUE(running.Send(HttpClient::Format("GET", "/en")));
    // Waiting for the flag makes sure the first request has the worker before the next two arrive,
    // so exactly one of them finds the queue full.
    ASSERT_TRUE(test::WaitUntil([&] { return working.load(); }));
    // Of the next two, one waits in the queue of one and the other is refused.
    HttpClient second = HttpClient::Connect("127.0.0.1", port);
    ASSERT_TRUE(second.Send(HttpClient::Format("GET", "/to")));
    HttpClient third = HttpClient::Connect("127.0.0.1", port);
    ASSERT_TRUE(third.Send(HttpClient::Format("GET", "/tre")));
    EXPECT_TRUE(events.WaitFor("FEIL: alle arbeidarane er opptekne"));
    closed.unlock();
    EXPECT_EQ(running.Read()->status, 200);
    const auto a = second.Read();
    const auto b = third.Read();
    ASSERT_TRUE(a.has_value() && b.has_value());
    // Which of the two gets queued depends on arrival order, so only the pair of statuses is
    // checked. The refused one must carry Retry-After: 1.
    std::multiset<int> statuses = {a->status, b->status};
    EXPECT_EQ(statuses, (std::multiset<int>{200, 503}));
    const auto& refused = a->status == 503 ? *a : *b;
    EXPECT_EQ(refused.Header("Retry-After"), "1");
}

// Client sockets made without the allocator: this runs in a child of a threaded-free fork.
int FloodFrom(std::uint16_t port, int count, int writeEnd) {
    // Each socket is bound to its source address before connect, so the listener sees 40 distinct
    // client addresses. A failed bind or connect does not stop the loop, and only successful
    // connects are counted.
    int connected = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        // 50 connections from each of 127.0.0.1 .. 127.0.0.40: under the per-address cap.
        address.sin_addr.s_addr = htonl(0x7F000001 + static_cast<std::uint32_t>(i / 50));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr = address.sin_addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) ++connected;
    }
    // The count reaches the parent through the report pipe before the process sleeps.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &connected, sizeof connected);
    ::pause();  // holds every socket until the parent ends this process
    return 0;
}

// The child raises its soft limit to the hard one to hold 2000 sockets, so a hard limit under 2200
// skips the test. The go pipe carries the port to the child once the listener is bound, and the
// report pipe carries back how many connects succeeded.
TEST_F(ListenerLimitsTest, TwoThousandClientsAtTheUsualDescriptorLimit) {
    DescriptorLimit descriptors;
    if (descriptors.Hard() < 2200) GTEST_SKIP() << "hard descriptor limit below 2,200";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // The child is forked before the listener starts any thread.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, _exit ends the process without running the test framework's teardown or exit
    // handlers. A short read of the port exits with 1.
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::uint16_t flood_port = 0;
        if (::read(go[0], &flood_port, sizeof flood_port) != sizeof flood_port) ::_exit(1);
        ::_exit(FloodFrom(flood_port, 2000, report[1]));
    }
    ::close(go[0]);
    ::close(report[1]);
    // The parent lowers its own soft limit to 1024 after the fork, so the listener computes its
    // cap from it. The DescriptorLimit restores the old limit when the test ends.
    ASSERT_TRUE(descriptors.SetSoft(1024));
    // At most one summary per second keeps the refusal lines under 30 for the whole flood.
    limits.refusalLogInterval = std::chrono::seconds(1);
    Start();
    const std::size_t cap = listener->ConnectionCap();
    EXPECT_EQ(cap, ConnectionCapFor(1024, limits.workers));
    ASSERT_EQ(::write(go[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    int connected = 0;
    ASSERT_EQ(::read(report[0], &connected, sizeof connected), static_cast<ssize_t>(sizeof connected));
    // More connects than the cap means the listener must refuse some of them.
    EXPECT_GT(connected, static_cast<int>(cap));

    // Alive, holding what it can, refusing the rest, with a few summary lines.
    ASSERT_TRUE(test::WaitUntil([&] { return listener->OpenConnections() == cap; }))
        << listener->OpenConnections() << " of " << cap;
    EXPECT_TRUE(events.WaitFor("FEIL: for mange tilkoplingar samtidig"));
    EXPECT_LT(events.Count("FEIL:"), 30u);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);
    ::close(go[1]);
    // Killing the child closes its sockets, so open connections fall to zero. The listener must
    // then serve a new client normally.
    ASSERT_TRUE(test::WaitUntil([&] { return listener->OpenConnections() == 0; }));
    ExpectAnswers("127.0.0.1", 3);
}

// The soft limit of 256 runs out long before the cap of 1000, so the failure comes from accept
// running out of descriptors, not from a refusal by the cap.
TEST_F(ListenerLimitsTest, AcceptingBacksOffWhenDescriptorsRunOutAndResumes) {
    DescriptorLimit descriptors;
    ASSERT_TRUE(descriptors.SetSoft(256));
    limits.maxConnections = 1000;  // the descriptors run out before the cap
    Start();
    // The client's socket is made first; it connects once this process has no descriptor
    // left, so the listener's accept is the one that fails.
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(socket.valid());
    std::vector<UniqueFd> hog;
    // Opens /dev/null until open fails, leaving this process without a free descriptor.
    for (;;) {
        UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) break;
        hog.push_back(std::move(fd));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(events.WaitFor("FEIL: kan ikkje ta imot tilkopling")) << events.Dump();
    // Freeing the descriptors lets the listener's accept succeed on the connection that is still
    // waiting.
    hog.clear();
    // Accepting resumed: the waiting connection is served.
    const std::string request = HttpClient::Format("GET", "/venta");
    ASSERT_EQ(::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    char answer[512] = {};
    std::size_t got = 0;
    while (got < sizeof answer - 1) {
        // A 20-second receive timeout ends the wait if accepting never resumes, instead of hanging
        // the test.
        timeval timeout{20, 0};
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const ssize_t n = ::recv(socket.get(), answer + got, sizeof answer - 1 - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        // Echo returns "GET /venta?" for a target with no query, so its appearance means the
        // request reached the handler.
        if (std::string_view(answer, got).find("GET /venta?") != std::string_view::npos) break;
    }
    EXPECT_NE(std::string_view(answer, got).find("GET /venta?"), std::string_view::npos) << answer;
    ExpectAnswers("127.0.0.1", 2);
}

}  // namespace
}  // namespace tavlesrv
