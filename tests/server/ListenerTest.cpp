/*
 * Exercises the HTTP listener end to end over real loopback sockets, using a test client and a
 * recording log sink. The fixture builds a Listener whose handler first records each request under
 * a mutex and then delegates to a swappable `respond` function, which by default echoes the method
 * and target. Tests then check replies, the recorded requests and the log lines the listener
 * emits. A derived fixture serves files from a temporary directory to cover ranges, conditional
 * GETs and send-completion callbacks. Later groups cover limits, malformed input, timeouts,
 * activation and stop, and a multi-threaded soak that checks no thread or descriptor is left
 * behind.
 */
#include "server/Listener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/LogHook.h"
#include "server/HttpDate.h"
#include "server/RequestParameters.h"
#include "tests/server/HttpTestClient.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

using test::HttpClient;
using test::HttpReply;

// Expected body of the 404 the listener produces when a handler returns an empty response or a
// file cannot be opened.
const char* const kNotFoundBody = "<HTML><BODY><B>404 Not Found</B></BODY></HTML>";

// Short limits so that slow-client cases end quickly.
ListenerLimits ShortLimits() {
    ListenerLimits limits;
    // One-second timeouts make the 408, idle-close and slow-reader cases finish within a couple of
    // seconds; tests that hold connections raise these again before Start.
    limits.headTimeout = limits.idleTimeout = limits.bodyTimeout = std::chrono::seconds(1);
    // The 431 case sends a 3000-byte header, which is over this 2048-byte limit.
    limits.headerLimit = 2048;
    // The 413 cases declare or stream 5000 body bytes, which is over this 4096-byte limit.
    limits.bodyLimit = 4096;
    limits.maxConnections = 32;
    limits.ioThreads = 2;
    limits.workers = 4;
    limits.refusalLogInterval = std::chrono::milliseconds(0);  // every refusal its own line
    return limits;
}

// The answer of the default handler: method and target, so every reply names its request.
HttpResponse Echo(const HttpRequest& request) {
    // The echo body lets each test match a reply to its request, e.g. "GET /n3" for the fourth
    // keep-alive request.
    HttpResponse response;
    response.contentType = "text/plain";
    response.body = request.method + " " + request.target;
    return response;
}

// Accepts ASCII bytes and lead bytes C2..DF, E0..EF or F0..F4 followed by 1, 2 or 3 bytes of the
// form 10xxxxxx; any other lead byte, or a sequence cut short by the end of the text, gives false.
// Example: C3 A6 takes extra = 1, A6 & C0 is 80, so i advances by 2.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        if (byte < 0x80) {
            extra = 0;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            extra = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            extra = 2;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        // For extra = 0 this cannot fire because i < size; for longer sequences it rejects a lead
        // byte whose continuation bytes would run past the end.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Tests adjust `limits` and `respond` before calling Start, because both are read when the
// listener is built or when a request arrives.
class ListenerTest : public ::testing::Test {
protected:
    // Builds and activates the listener over the test's handler; the first bound port.
    std::uint16_t Start(std::vector<Binding> bindings = {{"127.0.0.1", 0}}) {
        // Assigning a new listener destroys any previous one only after the new one is
        // constructed, so tests that restart on fresh bindings reset the old one first.
        listener = std::make_unique<Listener>(
            logger, state,
            [this](const HttpRequest& request) {
                {
                    std::lock_guard lock(mutex);
                    requests.push_back(request);
                }
                // The handler reads the `respond` member on every call, so whatever function a
                // test assigned before Start is the one used.
                return respond(request);
            },
            limits);
        listener->Activate(bindings, TlsSettings{});
        EXPECT_TRUE(listener->Active());
        // Throws if nothing was bound; later helpers connect to this port.
        port = listener->BoundPorts().at(0);
        return port;
    }

    HttpClient Connect(const std::string& address = "127.0.0.1") {
        HttpClient client = HttpClient::Connect(address, port);
        EXPECT_TRUE(client.Connected()) << "cannot connect to " << address << ":" << port;
        return client;
    }

    // A fresh connection still gets a normal answer.
    void ExpectServesNormalRequest() {
        HttpClient client = Connect();
        const auto reply = client.Request("GET", "/still-alive");
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, "GET /still-alive");
    }

    // Counts every request that reached the handler; requests refused by the listener itself never
    // appear here.
    std::size_t HandlerCalls() {
        std::lock_guard lock(mutex);
        return requests.size();
    }
    HttpRequest LastRequest() {
        std::lock_guard lock(mutex);
        // A default HttpRequest is returned before any request arrives, so fields read from it are
        // empty rather than undefined.
        return requests.empty() ? HttpRequest() : requests.back();
    }

    ListenerLimits limits = ShortLimits();
    std::function<HttpResponse(const HttpRequest&)> respond = Echo;
    test::RecordingEvents events;
    // Log lines go into `events`, which tests query by substring, count and wait on.
    ServerLogger logger{events, ProcessLogSink()};
    ServerState state;
    std::mutex mutex;
    std::vector<HttpRequest> requests;
    std::unique_ptr<Listener> listener;
    std::uint16_t port = 0;
};

// ---- Plain HTTP ----

TEST_F(ListenerTest, GetHeadAndPostRoundTrip) {
    // One keep-alive connection carries the GET, HEAD and POST, so the HEAD answer must not leave
    // stray body bytes before the POST reply.
    Start();
    HttpClient client = Connect();

    const auto get = client.Request("GET", "/sider/a%20b?x=1&y=to");
    ASSERT_TRUE(get.has_value());
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, "GET /sider/a%20b?x=1&y=to");
    EXPECT_EQ(get->Header("Content-Type"), "text/plain");
    HttpRequest seen = LastRequest();
    // The raw path keeps the percent escape, while `path` holds the decoded form and the query is
    // split into ordered parameters.
    EXPECT_EQ(seen.rawPath, "/sider/a%20b");
    EXPECT_EQ(seen.path, "/sider/a b");
    EXPECT_EQ(seen.rawQuery, "x=1&y=to");
    EXPECT_EQ(seen.parameters, (ParameterList{{"x", "1"}, {"y", "to"}}));
    EXPECT_EQ(seen.clientAddress, "127.0.0.1");
    EXPECT_EQ(seen.localPort, port);

    // HEAD: the GET's length, no body; the next answer on the connection parses cleanly.
    const auto head = client.Request("HEAD", "/sider/a%20b?x=1&y=to");
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->status, 200);
    // The echo body for HEAD is one character longer than for GET, since "HEAD" has one more
    // letter than "GET", so the announced length is the GET body size plus 1.
    EXPECT_EQ(head->Header("Content-Length"), std::to_string(get->body.size() + 1));  // "HEAD"
    EXPECT_EQ(LastRequest().method, "HEAD");

    const auto post =
        client.Request("POST", "/skjema", {"Content-Type: application/x-www-form-urlencoded"},
                       "namn=Kari+Nordmann");
    ASSERT_TRUE(post.has_value());
    EXPECT_EQ(post->status, 200);
    EXPECT_EQ(post->body, "POST /skjema");
    seen = LastRequest();
    EXPECT_EQ(seen.body, "namn=Kari+Nordmann");
    // A form-encoded body is decoded into parameters, with '+' turning into a space.
    EXPECT_EQ(seen.parameters, (ParameterList{{"namn", "Kari Nordmann"}}));
    // Three requests were sent (GET, HEAD and POST), and each reached the handler.
    EXPECT_EQ(HandlerCalls(), 3u);
}

TEST_F(ListenerTest, KeepAliveAnswersEveryRequestOnOneConnection) {
    Start();
    {
        HttpClient client = Connect();
        for (int i = 0; i < 5; ++i) {
            const auto reply = client.Request("GET", "/n" + std::to_string(i));
            ASSERT_TRUE(reply.has_value()) << i;
            EXPECT_EQ(reply->body, "GET /n" + std::to_string(i));
        }
        // Pipelined: three requests in one write, three answers in order.
        ASSERT_TRUE(client.Send(HttpClient::Format("GET", "/p1") +
                                HttpClient::Format("HEAD", "/p2") +
                                HttpClient::Format("GET", "/p3")));
        const auto first = client.Read();
        // The second answer is to HEAD, so no body follows its headers; its Content-Length of 8 is
        // the length of "HEAD /p2".
        const auto second = client.Read(true);
        const auto third = client.Read();
        ASSERT_TRUE(first && second && third);
        EXPECT_EQ(first->body, "GET /p1");
        EXPECT_EQ(second->Header("Content-Length"), "8");
        EXPECT_EQ(third->body, "GET /p3");
    }
    // The close line appears only after the client leaves the block, so the test waits for it
    // before counting.
    ASSERT_TRUE(events.WaitFor("Tilkoplinga er avslutta")) << events.Dump();
    // One open line and one close line show that all eight requests shared a single connection.
    EXPECT_EQ(events.Count("Inngåande tilkopling"), 1u) << events.Dump();
    EXPECT_EQ(events.Count("Tilkoplinga er avslutta"), 1u) << events.Dump();
    // Five sequential requests plus three pipelined ones make 8.
    EXPECT_EQ(HandlerCalls(), 8u);
}

TEST_F(ListenerTest, RequestParametersPutFormFieldsBeforeQueryFields) {
    struct Case {
        std::string contentType;
        std::string body;
        ParameterList expected;
    };
    // Each case expects form fields first, in body order, then query fields; the same name may
    // appear twice.
    const std::vector<Case> cases = {
        {"application/x-www-form-urlencoded",
         "text=skjema&f=2",
         {{"text", "skjema"}, {"f", "2"}, {"text", "adresse"}, {"q", "1"}}},
        {"Application/X-WWW-Form-Urlencoded; charset=ISO-8859-1",
         "text=%E6%F8%E5",
         {{"text", "æøå"}, {"text", "adresse"}, {"q", "1"}}},
        // Not a form: the body is no parameter source.
        {"text/plain", "text=skjema", {{"text", "adresse"}, {"q", "1"}}},
    };
    Start();
    HttpClient client = Connect();
    for (const Case& c : cases) {
        const auto reply = client.Request("POST", "/documentlist?text=adresse&q=1",
                                          {"Content-Type: " + c.contentType}, c.body);
        ASSERT_TRUE(reply.has_value()) << c.contentType;
        EXPECT_EQ(reply->status, 200);
        const HttpRequest seen = LastRequest();
        EXPECT_EQ(seen.parameters, c.expected) << c.contentType;
        // The upper-case name must still find the parameter, and the lookup must return the first
        // match, which is the form field whenever there is one.
        EXPECT_EQ(GetParam(seen.parameters, "TEXT"), c.expected.front().value);
    }
}

TEST_F(ListenerTest, EmptyResponseGetsNotFoundWithShortHtml) {
    // A default HttpResponse counts as nothing to send, so the listener itself answers 404.
    respond = [](const HttpRequest&) { return HttpResponse(); };
    Start();
    HttpClient client = Connect();
    const auto reply = client.Request("GET", "/ingenting");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(reply->body, kNotFoundBody);
    EXPECT_EQ(reply->Header("Content-Type"), "text/html");
    // The connection stays usable.
    const auto again = client.Request("HEAD", "/ingenting");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->status, 404);
    // The HEAD answer announces the length of the 404 page without sending it.
    EXPECT_EQ(again->Header("Content-Length"), std::to_string(std::string(kNotFoundBody).size()));
}

TEST_F(ListenerTest, HandlerErrorGets500WithItsTextInUtf8) {
    respond = [](const HttpRequest& request) -> HttpResponse {
        // The exception text, including its non-ASCII letters, becomes the 500 body, labelled as
        // UTF-8.
        if (request.path == "/feil") throw std::runtime_error("Databasen svarar ikkje: æøå");
        return Echo(request);
    };
    Start();
    HttpClient client = Connect();
    const auto reply = client.Request("GET", "/feil");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 500);
    EXPECT_EQ(reply->body, "Databasen svarar ikkje: æøå");
    EXPECT_NE(reply->Header("Content-Type").find("charset=utf-8"), std::string::npos)
        << reply->Header("Content-Type");
    // A handler failure leaves the connection usable for the next request.
    const auto next = client.Request("GET", "/ok");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->body, "GET /ok");
}

TEST_F(ListenerTest, OtherMethodsGet405WithoutReachingTheHandler) {
    Start();
    // Each method gets a fresh connection and sends a small body, and must be answered 405 without
    // the handler ever being called.
    for (const std::string method : {"DELETE", "PUT", "OPTIONS", "PATCH"}) {
        const std::size_t errorsBefore = events.Count("FEIL:");
        HttpClient client = Connect();
        const auto reply = client.Request(method, "/dokument", {}, std::string("x=1"));
        ASSERT_TRUE(reply.has_value()) << method;
        EXPECT_EQ(reply->status, 405) << method;
        EXPECT_EQ(reply->Header("Allow"), "GET, HEAD, POST") << method;
        // Waits for one more error line than before, then checks that exactly one line names this
        // method.
        EXPECT_TRUE(events.WaitFor("FEIL:", errorsBefore + 1)) << method;
        EXPECT_EQ(events.Count("FEIL: metoden " + method), 1u) << events.Dump();
    }
    EXPECT_EQ(HandlerCalls(), 0u);
    ExpectServesNormalRequest();
}

TEST_F(ListenerTest, ServesLoopbackAddressesOfBothFamilies) {
    struct Case {
        std::string bindAddress;
        std::vector<std::string> connectTo;
    };
    // On a machine without IPv6 loopback, only the IPv4 cases run.
    const bool v6 = test::HasIpv6Loopback();
    std::vector<Case> cases = {{"127.0.0.1", {"127.0.0.1"}}};
    if (v6) {
        cases.push_back({"::1", {"::1"}});
        // An empty bind address is expected to accept on both the IPv4 and IPv6 loopback
        // addresses.
        cases.push_back({"", {"127.0.0.1", "::1"}});
    } else {
        cases.push_back({"", {"127.0.0.1"}});
    }
    for (const Case& c : cases) {
        Start({{c.bindAddress, 0}});
        for (const std::string& address : c.connectTo) {
            HttpClient client = Connect(address);
            const auto reply = client.Request("GET", "/hei");
            ASSERT_TRUE(reply.has_value()) << c.bindAddress << " via " << address;
            EXPECT_EQ(reply->body, "GET /hei");
            // The client address recorded for the request must match the address the client
            // connected to.
            EXPECT_EQ(LastRequest().clientAddress, address) << c.bindAddress;
        }
        // The old listener stops before the next Start builds one for the next case.
        listener.reset();
    }
    // The skip comes after the IPv4 cases so they still run and count; it only marks that the IPv6
    // ones did not.
    if (!v6) GTEST_SKIP() << "no IPv6 loopback on this machine";
}

// ---- File bodies ----

class ListenerFileTest : public ListenerTest {
protected:
    // A fixed modification time makes the Last-Modified and If-Modified-Since results predictable.
    static constexpr std::time_t kModified = 1700000000;  // 14 Nov 2023 22:13:20 GMT

    ListenerFileTest() {
        // Ten known bytes, so every range case can be checked byte for byte.
        test::WriteFileBytes(dir.path() / "ti.txt", "0123456789");
        respond = [this](const HttpRequest& request) {
            // This path is echoed, so ExpectServesNormalRequest still works under the file
            // handler.
            if (request.path == "/still-alive") return Echo(request);
            HttpResponse response;
            // Drops the leading '/' and resolves the rest inside the temporary directory, e.g.
            // "/ti.txt" becomes dir/ti.txt.
            const std::string path = (dir.path() / request.path.substr(1)).string();
            struct stat info {};
            response.file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            // If the file cannot be opened or examined, an otherwise empty response is returned,
            // which the listener answers with its 404 page.
            if (!response.file.valid() || ::fstat(response.file.get(), &info) != 0) return response;
            response.contentType = "text/plain";
            response.fileSize = static_cast<std::uint64_t>(info.st_size);
            response.lastModified = kModified;
            // Only a request carrying nm=1 lets the listener answer 304.
            response.allowNotModified = GetParam(request.parameters, "nm") == "1";
            // Records whether the whole body went out, along with any error text, and notifies
            // after releasing the lock so waiters can take it at once.
            response.afterSend = [this](bool sent, const std::string& error) {
                {
                    std::lock_guard lock(mutex);
                    sends.push_back(sent);
                    sendErrors.push_back(error);
                }
                sendsChanged.notify_all();
            };
            return response;
        };
    }

    // The listener stops before the members its handler uses go away.
    ~ListenerFileTest() override { listener.reset(); }

    bool WaitForSends(std::size_t count) {
        std::unique_lock lock(mutex);
        // Returns false if the deadline passes before `count` send results have been recorded.
        return sendsChanged.wait_for(lock, test::kDeadline, [&] { return sends.size() >= count; });
    }

    test::TempDir dir;
    std::condition_variable sendsChanged;
    std::vector<bool> sends;
    std::vector<std::string> sendErrors;
};

TEST_F(ListenerFileTest, RangesSelectExactlyTheRequestedBytes) {
    struct Case {
        std::string method;
        std::string range;
        int status;
        std::string contentRange;
        std::string contentLength;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"GET", "", 200, "", "10", "0123456789"},
        {"HEAD", "", 200, "", "10", ""},
        {"GET", "bytes=2-5", 206, "bytes 2-5/10", "4", "2345"},
        {"GET", "bytes=-3", 206, "bytes 7-9/10", "3", "789"},
        {"GET", "bytes=7-", 206, "bytes 7-9/10", "3", "789"},
        {"GET", "bytes=8-99", 206, "bytes 8-9/10", "2", "89"},
        {"HEAD", "bytes=2-5", 206, "bytes 2-5/10", "4", ""},
        {"GET", "bytes=10-12", 416, "bytes */10", "0", ""},
        {"GET", "bytes=0-1,4-5", 200, "", "10", "0123456789"},
    };
    Start();
    HttpClient client = Connect();
    for (const Case& c : cases) {
        std::vector<std::string> headers;
        if (!c.range.empty()) headers.push_back("Range: " + c.range);
        const auto reply = client.Request(c.method, "/ti.txt", headers);
        ASSERT_TRUE(reply.has_value()) << c.method << " " << c.range;
        EXPECT_EQ(reply->status, c.status) << c.range;
        EXPECT_EQ(reply->Header("Content-Range"), c.contentRange) << c.range;
        EXPECT_EQ(reply->Header("Content-Length"), c.contentLength) << c.range;
        EXPECT_EQ(reply->body, c.body) << c.range;
        // Every file answer, including 206 and 416, carries the fixed modification time.
        EXPECT_EQ(reply->Header("Last-Modified"), FormatHttpDate(kModified));
    }
    // A file that does not exist produced nothing.
    const auto missing = client.Request("GET", "/borte.txt");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, kNotFoundBody);
}

TEST_F(ListenerFileTest, IfModifiedSinceGives304OnlyWhenAllowed) {
    struct Case {
        std::string query;
        std::time_t since;
        int status;
    };
    // A 304 is expected only with nm=1 and a date not earlier than the modification time; without
    // nm=1 the file is always sent.
    const std::vector<Case> cases = {
        {"?nm=1", kModified, 304}, {"?nm=1", kModified + 60, 304}, {"?nm=1", kModified - 60, 200},
        {"", kModified, 200},      {"", kModified + 60, 200},
    };
    Start();
    HttpClient client = Connect();
    for (const Case& c : cases) {
        const auto reply = client.Request("GET", "/ti.txt" + c.query,
                                          {"If-Modified-Since: " + FormatHttpDate(c.since)});
        ASSERT_TRUE(reply.has_value()) << c.query << " " << c.since;
        EXPECT_EQ(reply->status, c.status) << c.query << " " << c.since;
        // A 304 answer carries no body; a 200 carries the whole file.
        EXPECT_EQ(reply->body, c.status == 304 ? "" : "0123456789");
    }
    // Not a date: the file is sent.
    const auto reply = client.Request("GET", "/ti.txt?nm=1", {"If-Modified-Since: i går"});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200);
}

TEST_F(ListenerFileTest, AfterSendTellsWhetherTheWholeBodyWentOut) {
    // A 32 MiB body, far larger than one read by the client, so the send is still in progress when
    // the client closes.
    const std::string big(32 * 1024 * 1024, 'x');
    test::WriteFileBytes(dir.path() / "stor.bin", big);
    Start();
    {
        HttpClient client = Connect();
        const auto reply = client.Request("GET", "/ti.txt");
        ASSERT_TRUE(reply.has_value());
        // The small file goes out completely, so its callback reports success with no error text.
        ASSERT_TRUE(WaitForSends(1));
        std::lock_guard lock(mutex);
        EXPECT_TRUE(sends.at(0));
        EXPECT_EQ(sendErrors.at(0), "");
    }
    {
        HttpClient client = Connect();
        ASSERT_TRUE(client.Send(HttpClient::Format("GET", "/stor.bin")));
        char some[1000];
        // Reads only the start of the answer, to be sure the send has begun before the close.
        ASSERT_GT(::recv(client.Fd(), some, sizeof some, 0), 0);
        client.Close();  // unread data: the peer sees a reset
    }
    ASSERT_TRUE(WaitForSends(2));
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(sends.at(1));
        // The cut-off send must report failure along with a non-empty error text.
        EXPECT_NE(sendErrors.at(1), "");
    }
    ExpectServesNormalRequest();
}

TEST_F(ListenerFileTest, BytesHeldForAnAddressPastItsShareRefuseItsNewRequests) {
    // Sparse files: they cost no disk and read as zeros.
    test::WriteFileBytes(dir.path() / "stor.bin", "");
    // Far more than the socket buffers of both ends can take, however large a machine
    // lets them grow: the answer stays under way while its reader reads nothing.
    std::filesystem::resize_file(dir.path() / "stor.bin", 256 * 1024 * 1024);
    // One answer of 256 MiB that its reader never drains keeps this address over its 1 MiB share,
    // while the 1 GiB total is not reached.
    limits.heldBytesPerAddress = 1024 * 1024;
    limits.heldBytes = 1024 * 1024 * 1024;
    Start();
    HttpClient reader = Connect();
    ASSERT_TRUE(reader.Send(HttpClient::Format("GET", "/stor.bin")));
    char head[256];
    // A few bytes arriving shows the large answer is being sent and its bytes are counted against
    // 127.0.0.1.
    ASSERT_GT(::recv(reader.Fd(), head, sizeof head, 0), 0);  // the answer is under way

    // The address that has not read its answer gets no more for now.
    HttpClient again = Connect();
    const auto refused = again.Request("GET", "/ti.txt");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 503);
    // The log line carries the per-address limit 1048576, which is 1024 * 1024.
    EXPECT_TRUE(
        events.WaitFor("FEIL: for mykje ventar på å bli sendt til 127.0.0.1 (1048576 "
                       "byte); førespurnaden er avvist"));
    // Another address is served.
    HttpClient other = HttpClient::Connect("127.0.0.1", port, "127.0.0.2");
    const auto served = other.Request("GET", "/ti.txt");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->status, 200);

    // Once the answer is done with (here: its reader gone), the address is served again.
    reader.Close();
    // Retries with fresh connections until the held bytes are released and a request succeeds, or
    // the wait ends.
    EXPECT_TRUE(test::WaitUntil([&] {
        HttpClient later = Connect();
        const auto reply = later.Request("GET", "/ti.txt");
        return reply && reply->status == 200;
    }));
}

TEST_F(ListenerFileTest, AReaderTooSlowForTheBodyTimeOutIsCutOffWithALine) {
    test::WriteFileBytes(dir.path() / "stor.bin", "");
    // A 64 MiB sparse file, more than the socket buffers can hold, so sending stalls while nothing
    // is read.
    std::filesystem::resize_file(dir.path() / "stor.bin", 64 * 1024 * 1024);
    Start();
    HttpClient reader = Connect();
    ASSERT_TRUE(reader.Send(HttpClient::Format("GET", "/stor.bin")));
    // Nothing read: once the socket's buffers are full, no piece goes out in time.
    EXPECT_TRUE(events.WaitFor("FEIL: klienten 127.0.0.1 las for seint; sendinga er broten"))
        << events.Dump();
    // After the one-second body timeout the listener logs the cut-off and closes the connection,
    // and the callback reports the send.
    EXPECT_TRUE(reader.WaitForClose());
    ASSERT_TRUE(WaitForSends(1));
    ExpectServesNormalRequest();
}

// ---- Limits and bad input ----

TEST_F(ListenerTest, OversizedAndMalformedRequestsGetTheirErrorStatus) {
    struct Case {
        std::string name;
        std::string bytes;
        int status;
    };
    // The chunk size 1388 is hexadecimal for 5000, which is over the 4096 body limit just as the
    // declared Content-Length is.
    const std::vector<Case> cases = {
        {"header over the limit",
         "GET / HTTP/1.1\r\nHost: t\r\nX-Stor: " + std::string(3000, 'a') + "\r\n\r\n", 431},
        {"declared body over the limit",
         "POST / HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 5000\r\n\r\n",
         413},
        {"chunked body over the limit",
         "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n1388\r\n" +
             std::string(5000, 'b') + "\r\n0\r\n\r\n",
         413},
        {"TLS bytes", std::string("\x16\x03\x01garbage\r\n\r\n"), 400},
        {"not HTTP", "NOT HTTP\r\n\r\n", 400},
        {"bad version", "GET / HTTP/9.Z\r\n\r\n", 400},
        {"bad content length", "POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", 400},
    };
    Start();
    for (const Case& c : cases) {
        const std::size_t errorsBefore = events.Count("FEIL:");
        HttpClient client = Connect();
        ASSERT_TRUE(client.Send(c.bytes)) << c.name;
        const auto reply = client.Read();
        ASSERT_TRUE(reply.has_value()) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        // Each error answer closes the connection, which the WaitForClose below confirms.
        EXPECT_EQ(reply->Header("Connection"), "close") << c.name;
        EXPECT_TRUE(events.WaitFor("FEIL:", errorsBefore + 1)) << c.name << "\n" << events.Dump();
        EXPECT_TRUE(client.WaitForClose()) << c.name;
        // Each iteration's normal request is the only request that reaches the handler.
        ExpectServesNormalRequest();
    }
    // One handler call per case, all from ExpectServesNormalRequest.
    EXPECT_EQ(HandlerCalls(), cases.size());  // only the normal requests
}

TEST_F(ListenerTest, StalledRequestGets408AfterTheReadTimeOut) {
    Start();
    // One head that never ends, and one body that has only 3 of its 20 declared bytes.
    const std::vector<std::string> partial = {
        "GET /halv HTTP/1.1\r\nHost: t\r\n",
        "POST /halv HTTP/1.1\r\nHost: t\r\nContent-Length: 20\r\n\r\nabc",
    };
    for (const std::string& bytes : partial) {
        const std::size_t errorsBefore = events.Count("FEIL:");
        HttpClient client = Connect();
        ASSERT_TRUE(client.Send(bytes));
        // No more bytes are sent, so the only answer possible is the listener's 408 once the
        // one-second timeout passes.
        const auto reply = client.Read();
        ASSERT_TRUE(reply.has_value()) << bytes << events.Dump();
        EXPECT_EQ(reply->status, 408) << bytes;
        EXPECT_TRUE(events.WaitFor("FEIL:", errorsBefore + 1)) << events.Dump();
        EXPECT_TRUE(client.WaitForClose());
        ExpectServesNormalRequest();
    }
    // Both stalls are logged as timeouts.
    EXPECT_EQ(events.Count("FEIL: tidsavbrot"), 2u) << events.Dump();
}

TEST_F(ListenerTest, ClientThatVanishesMidRequestIsLoggedAndDropped) {
    Start();
    const std::vector<std::string> partial = {
        "POST /skjema HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 100\r\n\r\nnamn=Ka",
        "GET /halv HTTP/1.1\r\nHo",
    };
    for (const std::string& bytes : partial) {
        const std::size_t goneBefore = events.Count("forsvann");
        HttpClient client = Connect();
        ASSERT_TRUE(client.Send(bytes));
        ::shutdown(client.Fd(), SHUT_WR);
        std::string received;
        EXPECT_TRUE(client.WaitForClose(&received));
        // A request cut short by the client gets no answer at all, only a log line.
        EXPECT_EQ(received, "") << "no answer to a client that left";
        EXPECT_TRUE(events.WaitFor("forsvann", goneBefore + 1)) << events.Dump();
        ExpectServesNormalRequest();
    }
    EXPECT_EQ(events.Count("FEIL: klienten 127.0.0.1 forsvann"), 2u) << events.Dump();
    // The partial requests never reach the handler; the two calls come from the normal requests.
    EXPECT_EQ(HandlerCalls(), 2u);  // only the normal requests
}

TEST_F(ListenerTest, IdleKeepAliveConnectionIsClosedSilently) {
    Start();
    HttpClient client = Connect();
    const auto reply = client.Request("GET", "/en");
    ASSERT_TRUE(reply.has_value());
    // No Connection header means the listener keeps the connection open after this answer.
    EXPECT_EQ(reply->Header("Connection"), "");  // kept alive
    std::string received;
    // After the one-second idle timeout the listener closes the connection without sending
    // anything.
    EXPECT_TRUE(client.WaitForClose(&received));
    EXPECT_EQ(received, "");
    ASSERT_TRUE(events.WaitFor("Tilkoplinga er avslutta"));
    // An idle close is not an error, so no error line is logged.
    EXPECT_EQ(events.Count("FEIL:"), 0u) << events.Dump();
    // A connection that never sent a byte is closed the same way.
    HttpClient silent = Connect();
    EXPECT_TRUE(silent.WaitForClose(&received));
    EXPECT_EQ(received, "");
    ASSERT_TRUE(events.WaitFor("Tilkoplinga er avslutta", 2));
    EXPECT_EQ(events.Count("FEIL:"), 0u) << events.Dump();
    ExpectServesNormalRequest();
}

TEST_F(ListenerTest, BadEscapesAndBytesReachTheHandlerAsValidUtf8) {
    struct Case {
        std::string target;
        std::string value;  // of parameter "a"; empty: only checked for validity
    };
    // Bad or truncated escapes are expected to stay as written; valid UTF-8 escapes decode;
    // invalid byte sequences, escaped or raw, only have to come out as valid, non-empty UTF-8.
    const std::vector<Case> cases = {
        {"/s?a=%ZZ", "%ZZ"},         {"/s?a=%4", "%4"},         {"/s?a=100%", "100%"},
        {"/s?a=%C3%A6%C3%B8", "æø"}, {"/s?a=%E6%F8%E5", "æøå"}, {"/s?a=%C3%28", ""},
        {"/s?a=%FF%FE%80", ""},      {"/s?a=%F0%9F", ""},       {"/s?a=\xE6\xF8\xE5", ""},
        {"/%FF%C3/\xE9?a=\xC3", ""},
    };
    Start();
    HttpClient client = Connect();
    for (const Case& c : cases) {
        const auto reply = client.Request("GET", c.target);
        ASSERT_TRUE(reply.has_value()) << c.target;
        EXPECT_EQ(reply->status, 200) << c.target;
        const HttpRequest seen = LastRequest();
        // The raw target is passed to the handler unchanged, while the decoded path and parameters
        // must be valid UTF-8.
        EXPECT_EQ(seen.target, c.target);
        EXPECT_TRUE(IsValidUtf8(seen.path)) << c.target;
        const std::string value = GetParam(seen.parameters, "a");
        EXPECT_TRUE(IsValidUtf8(value)) << c.target;
        EXPECT_FALSE(value.empty()) << c.target;
        if (!c.value.empty()) {
            EXPECT_EQ(value, c.value) << c.target;
        }
    }
}

TEST_F(ListenerTest, ConnectionCapRefusesTheExtraConnectionWith503) {
    // Two connections fill the cap, so a third is refused.
    limits.maxConnections = 2;
    // The held connections must not time out.
    limits.headTimeout = limits.idleTimeout = limits.bodyTimeout = std::chrono::seconds(30);
    Start();
    std::vector<HttpClient> held;
    held.push_back(Connect());
    held.push_back(Connect());
    // Waits until the listener counts both held connections, so the third is sure to be the extra
    // one.
    ASSERT_TRUE(test::WaitUntil([&] { return listener->OpenConnections() == 2; }));

    HttpClient extra = Connect();
    // The extra connection sends nothing; the 503 arrives without any request.
    const auto refused = extra.Read();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->body, "<HTML><BODY><B>503 Service Unavailable</B></BODY></HTML>");
    EXPECT_TRUE(events.WaitFor("FEIL:")) << events.Dump();
    EXPECT_TRUE(extra.WaitForClose());

    // The held connections are still served.
    for (HttpClient& client : held) {
        const auto reply = client.Request("GET", "/held");
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->body, "GET /held");
    }
    held.clear();
    ASSERT_TRUE(test::WaitUntil([&] { return listener->OpenConnections() == 0; }));
    ExpectServesNormalRequest();
    ExpectServesNormalRequest();
    // Only the refusal produced an error line; requests on connections opened after the held ones
    // closed were served normally.
    EXPECT_EQ(events.Count("FEIL:"), 1u) << events.Dump();
}

// ---- Activation and stop ----

TEST_F(ListenerTest, DeactivateClosesOpenConnectionsAndJoinsEveryThread) {
    // Only an active stop ends these connections.
    limits.headTimeout = limits.idleTimeout = limits.bodyTimeout = std::chrono::hours(1);
    // Thread counts are compared with this baseline to show that Deactivate joins every thread the
    // listener started.
    const std::size_t threadsBefore = test::ThreadCount();
    Start();

    HttpClient idle = Connect();
    ASSERT_TRUE(idle.Request("GET", "/en").has_value());
    HttpClient stalled = Connect();
    // A body sent short of its declared 50 bytes keeps this connection in the middle of a request.
    ASSERT_TRUE(stalled.Send("POST /halv HTTP/1.1\r\nHost: t\r\nContent-Length: 50\r\n\r\nab"));
    HttpClient silent = Connect();
    ASSERT_TRUE(test::WaitUntil([&] { return listener->OpenConnections() == 3; }));
    ASSERT_TRUE(events.WaitFor("Inngåande tilkopling", 3));

    listener->Deactivate();
    EXPECT_FALSE(listener->Active());
    // Deactivate returns only after every connection is closed and counted out.
    EXPECT_EQ(listener->OpenConnections(), 0u);
    EXPECT_TRUE(test::WaitUntil([&] { return test::ThreadCount() <= threadsBefore; }));
    EXPECT_TRUE(idle.WaitForClose());
    EXPECT_TRUE(stalled.WaitForClose());
    EXPECT_TRUE(silent.WaitForClose());
    // The listening socket is gone, so a new connection is refused.
    EXPECT_FALSE(HttpClient::Connect("127.0.0.1", port).Connected());
    // Only the idle connection's single request reached the handler.
    EXPECT_EQ(HandlerCalls(), 1u);
    // Stopping again is harmless.
    listener->Deactivate();
}

TEST_F(ListenerTest, ActivateOnAPortInUseThrowsAndStaysInactive) {
    // Hold a listening port of our own.
    UniqueFd taken(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding port 0 on loopback lets the system choose a free port, which getsockname then reads
    // back.
    ASSERT_EQ(::bind(taken.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken.get(), 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken.get(), reinterpret_cast<sockaddr*>(&address), &length);
    const int takenPort = ntohs(address.sin_port);

    const std::size_t threadsBefore = test::ThreadCount();
    Start();
    const std::uint16_t firstPort = port;
    ASSERT_TRUE(Connect().Request("GET", "/før").has_value());

    // Running, then a restart onto the taken port: the old binding is gone too.
    for (const auto& bindings : std::vector<std::vector<Binding>>{
             {{"127.0.0.1", takenPort}}, {{"127.0.0.1", 0}, {"127.0.0.1", takenPort}}}) {
        try {
            listener->Activate(bindings, TlsSettings{});
            ADD_FAILURE() << "Activate on a port in use did not throw";
        } catch (const std::runtime_error& error) {
            // The error text must name the port that could not be bound.
            EXPECT_NE(std::string(error.what()).find(std::to_string(takenPort)), std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(listener->Active());
        EXPECT_TRUE(listener->BoundPorts().empty());
        EXPECT_TRUE(test::WaitUntil([&] { return test::ThreadCount() <= threadsBefore; }));
        // The failed activation also stopped the listener that was running before it, so its old
        // port refuses connections.
        EXPECT_FALSE(HttpClient::Connect("127.0.0.1", firstPort).Connected());
    }

    // A later activation on a free port works.
    listener->Activate({{"127.0.0.1", 0}}, TlsSettings{});
    EXPECT_TRUE(listener->Active());
    port = listener->BoundPorts().at(0);
    ExpectServesNormalRequest();
}

TEST_F(ListenerTest, ActivateTwiceRestarts) {
    const std::size_t threadsBefore = test::ThreadCount();
    Start();
    HttpClient old = Connect();
    ASSERT_TRUE(old.Request("GET", "/en").has_value());
    ASSERT_TRUE(test::WaitUntil([&] { return listener->OpenConnections() == 1; }));

    // Port 0 twice yields two distinct system-chosen ports, both of which must serve requests.
    listener->Activate({{"127.0.0.1", 0}, {"127.0.0.1", 0}}, TlsSettings{});
    EXPECT_TRUE(listener->Active());
    // Activating again closes connections that belonged to the previous activation.
    EXPECT_TRUE(old.WaitForClose());  // the restart closed the old connection
    const auto ports = listener->BoundPorts();
    ASSERT_EQ(ports.size(), 2u);
    for (const std::uint16_t each : ports) {
        port = each;
        ExpectServesNormalRequest();
    }
    listener->Deactivate();
    EXPECT_TRUE(test::WaitUntil([&] { return test::ThreadCount() <= threadsBefore; }));
}

// ---- Soak ----

TEST_F(ListenerTest, ManyRequestsLeaveNoDescriptorOrThreadBehind) {
    // Five-second timeouts keep connections from being dropped under load during the soak.
    limits.headTimeout = limits.idleTimeout = limits.bodyTimeout = std::chrono::seconds(5);
    limits.maxConnections = 64;
    const std::size_t filesBefore = test::OpenFileCount();
    const std::size_t threadsBefore = test::ThreadCount();
    Start();

    constexpr int kThreads = 4;
    // 4 threads of 500 requests each make 2000 requests; each round is 4 single-request
    // connections plus one connection of 6, so 10 requests per round.
    constexpr int kPerThread = 500;
    std::atomic<int> good{0};
    // Each thread writes only its own vector, so no lock is needed; at most five failing targets
    // are kept per thread.
    std::vector<std::string> failures[kThreads];
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t) {
        clients.emplace_back([&, t] {
            int n = 0;
            auto check = [&](const std::optional<HttpReply>& reply, const std::string& target) {
                if (reply && reply->status == 200 && reply->body == "GET " + target)
                    ++good;
                else if (failures[t].size() < 5)
                    failures[t].push_back(target);
            };
            while (n < kPerThread) {
                // Four short connections, then one keep-alive connection of six requests.
                for (int k = 0; k < 4 && n < kPerThread; ++k, ++n) {
                    HttpClient client = HttpClient::Connect("127.0.0.1", port);
                    const std::string target =
                        "/soak?t=" + std::to_string(t) + "&n=" + std::to_string(n);
                    check(client.Request("GET", target, {"Connection: close"}), target);
                    // Waits for the server's close so that each short connection is fully done
                    // before the next one opens.
                    client.WaitForClose();
                }
                HttpClient client = HttpClient::Connect("127.0.0.1", port);
                for (int k = 0; k < 6 && n < kPerThread; ++k, ++n) {
                    const std::string target =
                        "/keep?t=" + std::to_string(t) + "&n=" + std::to_string(n);
                    check(client.Request("GET", target), target);
                }
            }
        });
    }
    for (std::thread& client : clients) client.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(failures[t].empty()) << "first failed target: " << failures[t].front();
    EXPECT_EQ(good.load(), kThreads * kPerThread);
    EXPECT_EQ(HandlerCalls(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(events.Count("FEIL:"), 0u);

    // While active, only the fixed I/O and worker threads and the one watching the database
    // deadlines run: none per connection.
    const std::size_t fixedThreads = limits.ioThreads + limits.workers + 1;
    EXPECT_TRUE(test::WaitUntil([&] { return test::ThreadCount() <= threadsBefore + fixedThreads; }))
        << test::ThreadCount() << " threads, " << threadsBefore << " before";
    listener->Deactivate();
    EXPECT_TRUE(test::WaitUntil([&] { return test::ThreadCount() <= threadsBefore; }));
    // The listener is destroyed before the descriptor count is compared, so every socket and file
    // it held must be closed by then.
    listener.reset();
    EXPECT_EQ(test::OpenFileCount(), filesBefore);
}

}  // namespace
}  // namespace tavlesrv
