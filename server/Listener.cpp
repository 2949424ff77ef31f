#include "server/Listener.h"

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/ThreadRole.h"
#include "db/CancelRegistry.h"
#include "server/ConnectionTable.h"
#include "server/DeadlineWatch.h"
#include "server/ByteRange.h"
#include "server/HttpDate.h"
#include "server/RefusalLog.h"
#include "server/RequestHead.h"
#include "server/ResponseHead.h"
#include "server/SendBudget.h"
#include "server/WorkerPool.h"

namespace tavlesrv {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

constexpr const char* kAllowedMethods = "GET, HEAD, POST";
constexpr std::size_t kFileChunk = 64 * 1024;
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);
constexpr auto kStopGrace = std::chrono::milliseconds(500);

std::string ClientAddress(const tcp::socket& socket) {
    error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return {};
    net::ip::address address = remote.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

bool OutOfResources(const error_code& ec) {
    return ec == net::error::no_descriptors || ec.value() == ENFILE ||
           ec == net::error::no_buffer_space || ec == net::error::no_memory;
}

// The kind a refusal is counted under in the log's summary lines.
std::string KindOf(const RequestRefusal& refusal) {
    return std::to_string(refusal.status) + " " + refusal.reason;
}

}  // namespace

std::size_t ConnectionCapFor(std::size_t descriptorLimit, std::size_t workers) {
    // Files, log, settings, the I/O threads' own descriptors; each worker may hold a
    // database socket, a page being written and a file being sent.
    const std::size_t reserve = 64 + 4 * workers;
    constexpr std::size_t kSmallest = 16;
    return descriptorLimit > reserve + kSmallest ? descriptorLimit - reserve : kSmallest;
}

class ConnectionBase;

// Everything of one activation: the I/O contexts and their threads, the acceptors, the
// workers, the open connections. Destroyed whole by Deactivate.
//
// Each I/O thread runs a context of its own and a connection lives on one of them, taken in
// turn: its steps never run on two threads at once without a strand, and no thread wakes
// another for a connection's next step.
struct Listener::Run {
    Run(ServerLogger& logger, ServerState& state, const RequestHandler& handler,
        const RequestPlanner& planner, const ListenerLimits& limits);
    ~Run();

    struct Acceptor {
        explicit Acceptor(net::io_context& io) : socket(io), backoff(io) {}
        tcp::acceptor socket;
        net::steady_timer backoff;
        bool tls = false;
        std::uint16_t port = 0;
    };

    void Bind(const Binding& binding);
    void Start();
    void Stop();
    void Accept(Acceptor& acceptor);
    void OnAccept(Acceptor& acceptor, error_code ec, tcp::socket socket);
    void RefuseConnection(tcp::socket& socket, bool tls, const std::string& kind,
                          const std::string& text);
    void FlushRefusalsEverySecond();
    void RunIo(net::io_context& io);
    // The context for the next connection, in turn.
    net::io_context& NextContext();
    // The handler's answer; an error that escaped it becomes the 500 answer.
    HttpResponse Handle(const HttpRequest& request);
    RequestPlan Plan(const HttpRequest& request);
    // A database request on its worker: the handler's answer, or 500 when the request's
    // deadline passed (its database sockets are shut down then, as a stop does).
    HttpResponse HandleWithDeadline(const HttpRequest& request);

    ServerLogger& logger;
    ServerState& state;
    const RequestHandler& handler;
    const RequestPlanner& planner;
    ListenerLimits limits;
    std::size_t connectionCap = 0;
    // The first also runs the acceptors and the refusal timer.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    std::size_t nextContext = 0;  // on the first context's thread only
    std::unique_ptr<ssl::context> tlsContext;
    CancelRegistry databaseCalls;
    RefusalLog refusals;
    ConnectionTable connections;
    SendBudget held;
    // Before the workers: they watch their deadlines until they are joined.
    DeadlineWatch deadlines;
    WorkerPool workers;
    std::atomic<bool> stopping{false};
    bool stopped = false;
    std::vector<std::unique_ptr<Acceptor>> acceptors;
    std::unique_ptr<net::steady_timer> flushTimer;
    std::vector<std::thread> threads;
};

// ---- One connection ----

class ConnectionBase : public std::enable_shared_from_this<ConnectionBase>,
                       public StoppableConnection {
public:
    virtual void Start() = 0;
    // Where every step of the connection runs.
    virtual net::any_io_executor Executor() = 0;
};

using PlainStream = beast::tcp_stream;
using TlsStream = ssl::stream<beast::tcp_stream>;

// One client's connection: read a request, hand it to a worker, write the answer, again
// while the client keeps the connection; every step on the connection's own I/O thread, each
// read and write under its deadline.
template <class Stream>
class Connection : public ConnectionBase {
public:
    template <class... StreamArgs>
    Connection(Listener::Run& run, std::string address, std::uint16_t localPort,
               StreamArgs&&... streamArgs)
        : m_run(run),
          m_stream(std::forward<StreamArgs>(streamArgs)...),
          m_timer(m_stream.get_executor()),
          m_wait(m_stream.get_executor()),
          m_address(std::move(address)),
          m_localPort(localPort) {}

    ~Connection() override {
        m_run.held.Release(m_address, std::exchange(m_held, 0));
        m_run.connections.Remove(this, m_address);
        m_run.logger.ServerLog(m_run.state.RequestCounter.load(), "Tilkoplinga er avslutta");
        m_run.logger.Events().RestoreCursor();
    }

    void Start() override {
        m_run.logger.ServerLog(m_run.state.RequestCounter.load(), "Inngåande tilkopling");
        if constexpr (kTls) {
            ArmTimer(m_run.limits.headTimeout);
            m_stream.async_handshake(ssl::stream_base::server,
                                     [self = Self()](error_code ec) { self->OnHandshake(ec); });
        } else {
            ReadRequest();
        }
    }

    net::any_io_executor Executor() override { return m_stream.get_executor(); }

    // Any thread: the listener stops.
    void Stop() override {
        net::post(m_stream.get_executor(), [self = Self()] {
            self->m_stopped = true;
            self->m_timer.cancel();
            self->m_wait.cancel();
            beast::get_lowest_layer(self->m_stream).close();
        });
    }

private:
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

    std::shared_ptr<Connection> Self() {
        return std::static_pointer_cast<Connection>(shared_from_this());
    }
    bool Ending() const { return m_stopped || m_run.stopping.load(); }

    // The deadline of the next read or write: when it passes, the operation is cancelled
    // (and a late head still gets its 408).
    void ArmTimer(std::chrono::milliseconds timeout) {
        const std::uint64_t generation = ++m_timerGeneration;
        m_timedOut = false;
        m_timer.expires_after(timeout);
        m_timer.async_wait([self = Self(), generation](error_code ec) {
            if (ec || generation != self->m_timerGeneration) return;
            self->m_timedOut = true;
            error_code ignored;
            beast::get_lowest_layer(self->m_stream).socket().cancel(ignored);
        });
    }
    void DisarmTimer() {
        ++m_timerGeneration;
        m_timer.cancel();
    }

    void OnHandshake(error_code ec) {
        DisarmTimer();
        if (ec) {
            if (!Ending()) ReportHandshakeFailure(ec);
            return;
        }
        ReadRequest();
    }

    // Summed per reason, so a second of one fault never hides another. A client that just
    // ends the handshake (a browser asked for a certificate reconnects with one) is no fault.
    void ReportHandshakeFailure(error_code ec) {
        if (!m_timedOut && (ec == ssl::error::stream_truncated || ec == net::error::eof ||
                            ec == net::error::connection_reset)) {
            m_run.refusals.Report("TLS-handtrykk som klienten avslutta",
                                  "TLS-handtrykket vart avslutta av klienten " + m_address,
                                  RefusalLog::Level::Plain);
            return;
        }
        const std::string reason = "TLS-handtrykket mislukkast: " +
                                   (m_timedOut ? std::string("tidsavbrot") : ec.message());
        m_run.refusals.Report(reason, reason);
    }

    void ReadRequest() {
        if (Ending()) return;
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_run.limits.headerLimit));
        m_parser->body_limit(m_run.limits.bodyLimit);
        if (m_buffer.size() > 0) {
            ReadHead();
            return;
        }
        // Waiting for a request costs no more than the socket and this buffer.
        ArmTimer(m_run.limits.idleTimeout);
        m_stream.async_read_some(m_buffer.prepare(4096),
                                 [self = Self()](error_code ec, std::size_t n) {
                                     self->DisarmTimer();
                                     if (ec) return;  // idle, gone or stopped: close silently
                                     self->m_buffer.commit(n);
                                     self->ReadHead();
                                 });
    }

    void ReadHead() {
        ArmTimer(m_run.limits.headTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = Self()](error_code ec, std::size_t) { self->OnHead(ec); });
    }

    void OnHead(error_code ec) {
        DisarmTimer();
        if (ec) return OnReadError(ec);
        if (auto refusal = CheckRequestHead(m_parser->get().base(), m_address))
            return Refuse(*refusal);
        if (m_parser->is_done()) return Dispatch();
        if (m_parser->get()[http::field::expect] == "100-continue") {
            m_continue.emplace(http::status::continue_, 11);
            ArmTimer(m_run.limits.bodyTimeout);
            http::async_write(m_stream, *m_continue,
                              [self = Self()](error_code written, std::size_t) {
                                  self->DisarmTimer();
                                  if (written) return;
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        ArmTimer(m_run.limits.bodyTimeout);
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = Self()](error_code ec, std::size_t) {
                             self->DisarmTimer();
                             if (ec) return self->OnReadError(ec);
                             self->Dispatch();
                         });
    }

    void OnReadError(error_code ec) {
        if (Ending()) return;
        const std::string& client = m_address;
        if (m_timedOut)
            return Refuse({408, "Request Timeout",
                           "tidsavbrot: klienten " + client + " sende ikkje ferdig"});
        if (ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::operation_aborted || ec == net::error::connection_reset ||
            ec == ssl::error::stream_truncated)
            return;  // the client is done
        if (ec == http::error::header_limit)
            return Refuse({431, "Request Header Fields Too Large",
                           "for store hovudfelt frå " + client});
        if (ec == http::error::body_limit)
            return Refuse({413, "Payload Too Large", "for stor førespurnad frå " + client});
        if (ec == http::error::bad_transfer_encoding)
            return Refuse({501, "Not Implemented",
                           "overføringskodinga er ikkje støtta frå " + client});
        if (ec == http::error::partial_message) {
            m_run.refusals.Report("klientar som forsvann midt i førespurnaden",
                                  "klienten " + client + " forsvann midt i førespurnaden");
            return;
        }
        Refuse({400, "Bad Request", "ugyldig førespurnad frå " + client + ": " + ec.message()});
    }

    void Dispatch() {
        auto made = MakeHttpRequest(m_parser->get(), {m_address, m_localPort},
                                    m_run.limits.fieldLimit);
        if (auto* refusal = std::get_if<RequestRefusal>(&made)) return Refuse(*refusal);
        m_request = std::move(std::get<HttpRequest>(made));
        m_request.databaseCalls = &m_run.databaseCalls;
        m_keepAlive = m_parser->get().keep_alive();
        m_version = m_parser->get().version();
        m_parser.reset();  // the body is in the request now

        switch (m_run.held.Check(m_address)) {
        case SendBudget::State::Room:
            break;
        case SendBudget::State::AddressFull:
            return Refuse({503, "Service Unavailable",
                           "for mykje ventar på å bli sendt til " + m_address + " (" +
                               std::to_string(m_run.limits.heldBytesPerAddress) +
                               " byte); førespurnaden er avvist"});
        case SendBudget::State::TotalFull:
            return Refuse({503, "Service Unavailable",
                           "for mykje ventar på å bli sendt (" +
                               std::to_string(m_run.limits.heldBytes) +
                               " byte); førespurnaden frå " + m_address + " er avvist"});
        }

        const RequestPlan plan = m_run.Plan(m_request);
        if (!plan.reportKind.empty()) m_run.refusals.Report(plan.reportKind, plan.report);
        if (plan.refused) return Refuse({503, "Service Unavailable", {}});
        if (plan.delay.count() <= 0) return RunRequest(plan.database);
        // A slowed guess waits on a timer: no thread is held meanwhile.
        m_wait.expires_after(plan.delay);
        m_wait.async_wait([self = Self(), database = plan.database](error_code ec) {
            if (ec || self->Ending()) return;
            self->RunRequest(database);
        });
    }

    void RunRequest(bool database) {
        if (!database) {
            HttpResponse response;
            {
                // In the log before the answer leaves, as a database route's lines are.
                ServerLogger::Batch lines(m_run.logger);
                response = m_run.Handle(m_request);
            }
            return Write(std::move(response));
        }
        // The worker reads m_request while this connection does nothing but wait for it.
        m_request.databaseGroup = m_run.databaseCalls.OpenGroup();
        const auto admission = m_run.workers.TrySubmit(m_address, [self = Self()] {
            auto response =
                std::make_shared<HttpResponse>(self->m_run.HandleWithDeadline(self->m_request));
            net::post(self->m_stream.get_executor(),
                      [self, response] { self->Write(std::move(*response)); });
        });
        if (admission == WorkerPool::Admission::Queued) return;
        m_run.databaseCalls.CloseGroup(m_request.databaseGroup);
        if (Ending()) return;
        if (admission == WorkerPool::Admission::AddressFull)
            Refuse({503, "Service Unavailable",
                    "for mange førespurnader ventar frå " + m_address + " (" +
                        std::to_string(m_run.limits.queuePerAddress) +
                        "); førespurnaden er avvist"});
        else
            Refuse({503, "Service Unavailable",
                    "alle arbeidarane er opptekne; førespurnaden frå " + m_address +
                        " er avvist"});
    }

    void Write(HttpResponse response) {
        m_response = std::move(response);
        HttpResponse& answer = m_response;
        const bool head = m_request.method == "HEAD";
        if (!answer.Produced()) {
            answer.status = 404;
            answer.contentType = "text/html";
            answer.body = ShortHtml(404, "Not Found");
        }
        m_keepAlive = m_keepAlive && !Ending();

        m_header.emplace(answer.status, m_version);
        ResponseHead& header = *m_header;
        header.Set("Server", "tavlesrv");
        header.Set(kNoSniff.first, kNoSniff.second);
        if (!answer.contentType.empty()) header.Set("Content-Type", answer.contentType);
        for (const auto& [name, value] : answer.headers) header.Set(name, value);
        header.SetKeepAlive(m_keepAlive);

        m_first = 0;
        m_length = answer.body ? answer.body->size() : answer.fileSize;
        m_sendBody = !head;
        if (answer.file.valid()) {
            header.Set("Accept-Ranges", "bytes");
            if (answer.lastModified != 0)
                header.Set("Last-Modified", FormatHttpDate(answer.lastModified));
            const std::time_t since = ParseHttpDate(m_request.ifModifiedSince);
            const ByteRange range = ParseRange(m_request.range, answer.fileSize);
            if (answer.allowNotModified && answer.lastModified != 0 && since != 0 &&
                answer.lastModified <= since) {
                header.SetStatus(304);
                header.Erase("Content-Type");
                m_length = 0;
                m_sendBody = false;
            } else if (range.kind == ByteRange::Kind::Unsatisfiable) {
                header.SetStatus(416);
                header.Set("Content-Range", "bytes */" + std::to_string(answer.fileSize));
                m_length = 0;
                m_sendBody = false;
            } else if (range.kind == ByteRange::Kind::Partial) {
                header.SetStatus(206);
                m_first = range.first;
                m_length = range.length;
                header.Set("Content-Range", "bytes " + std::to_string(m_first) + "-" +
                                                std::to_string(m_first + m_length - 1) + "/" +
                                                std::to_string(answer.fileSize));
            }
        }
        if (header.Status() != 304) header.SetContentLength(m_length);
        // A file's bytes count against the budget until they are sent or given up.
        if (answer.file.valid() && m_sendBody) {
            m_held = m_length;
            m_run.held.Hold(m_address, m_held);
        }

        if (m_sendBody && m_length > 0 && m_length <= kFileChunk && WriteWhole()) return;
        m_head = header.Text();
        m_header.reset();
        ArmTimer(m_run.limits.bodyTimeout);
        net::async_write(m_stream, net::buffer(m_head),
                         [self = Self()](error_code ec, std::size_t) {
                             self->OnHeaderWritten(ec);
                         });
    }

    // A small answer goes out with its head in one write: one system call and one packet
    // instead of two, and one completion less. False when the file did not give its bytes;
    // the usual way then tells what went wrong.
    bool WriteWhole() {
        const char* body = nullptr;
        if (m_response.body) {
            body = m_response.body->data();  // an in-memory body is always whole
        } else {
            // Regular files only reach here (the sender checks), so a read never blocks for
            // long. Not zero-filled first: every byte is read over.
            m_whole = std::make_unique_for_overwrite<char[]>(m_length);
            const ssize_t got = ::pread(m_response.file.get(), m_whole.get(), m_length,
                                        static_cast<off_t>(m_first));
            if (got < 0 || static_cast<std::uint64_t>(got) != m_length) {
                m_whole.reset();
                return false;
            }
            body = m_whole.get();
        }
        m_head = m_header->Text();
        m_header.reset();
        ArmTimer(m_run.limits.bodyTimeout);
        const std::array<net::const_buffer, 2> both{net::buffer(m_head),
                                                    net::buffer(body, m_length)};
        net::async_write(m_stream, both, [self = Self()](error_code ec, std::size_t) {
            self->WriteDone(ec);
        });
        return true;
    }

    void OnHeaderWritten(error_code ec) {
        if (ec || !m_sendBody || m_length == 0) return WriteDone(ec);
        if (m_response.body) {
            ArmTimer(m_run.limits.bodyTimeout);
            net::async_write(m_stream, net::buffer(m_response.body->data() + m_first, m_length),
                             [self = Self()](error_code written, std::size_t) {
                                 self->WriteDone(written);
                             });
            return;
        }
        m_offset = m_first;
        m_chunk.resize(kFileChunk);
        WriteNextChunk();
    }

    // Regular files only reach here (the sender checks), so a read never blocks for long.
    void WriteNextChunk() {
        const std::uint64_t end = m_first + m_length;
        if (m_offset >= end) return WriteDone({});
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_chunk.size(), end - m_offset));
        const ssize_t got = ::pread(m_response.file.get(), m_chunk.data(), wanted,
                                    static_cast<off_t>(m_offset));
        if (got <= 0)
            return WriteDone(got == 0 ? error_code(net::error::eof)
                                      : error_code(errno, boost::system::system_category()));
        ArmTimer(m_run.limits.bodyTimeout);
        net::async_write(m_stream, net::buffer(m_chunk.data(), static_cast<std::size_t>(got)),
                         [self = Self()](error_code ec, std::size_t n) {
                             if (ec) return self->WriteDone(ec);
                             self->m_offset += n;
                             self->WriteNextChunk();
                         });
    }

    void WriteDone(error_code ec) {
        DisarmTimer();
        if (ec && m_timedOut) {
            ec = beast::error::timeout;
            // A reader that takes more than the body time-out for one piece reads slower
            // than a piece per time-out: cut off.
            if (!Ending())
                m_run.refusals.Report("for seine lesarar",
                                      "klienten " + m_address +
                                          " las for seint; sendinga er broten etter " +
                                          std::to_string(m_offset - m_first) + " av " +
                                          std::to_string(m_length) + " byte");
        }
        m_run.held.Release(m_address, std::exchange(m_held, 0));
        if (m_response.afterSend) m_response.afterSend(!ec, ec ? ec.message() : std::string());
        m_response = HttpResponse();  // closes the file
        m_header.reset();
        m_whole.reset();
        std::string().swap(m_head);
        std::vector<char>().swap(m_chunk);
        if (!ec && m_keepAlive) return ReadRequest();
        Finish();
    }

    // A request the listener answers itself; the connection ends after it.
    // An empty log text: the refusal was logged already.
    void Refuse(const RequestRefusal& refusal) {
        if (!refusal.logText.empty()) m_run.refusals.Report(KindOf(refusal), refusal.logText);
        m_refusal.emplace(static_cast<http::status>(refusal.status), 11);
        auto& response = *m_refusal;
        response.set(http::field::content_type, "text/html");
        response.set(http::field::server, "tavlesrv");
        response.set(kNoSniff.first, kNoSniff.second);
        if (refusal.status == 405) response.set(http::field::allow, kAllowedMethods);
        if (refusal.status == 503) response.set(http::field::retry_after, "1");
        response.keep_alive(false);
        response.body() = ShortHtml(refusal.status, refusal.reason);
        response.prepare_payload();
        m_parser.reset();
        ArmTimer(m_run.limits.bodyTimeout);
        http::async_write(m_stream, response, [self = Self()](error_code, std::size_t) {
            self->DisarmTimer();
            self->Finish();
        });
    }

    void Finish() {
        if constexpr (kTls) {
            if (Ending()) return;
            // Say goodbye: close_notify out, then a short wait for the client's answer.
            ArmTimer(std::chrono::seconds(1));
            m_stream.async_shutdown([self = Self()](error_code) {
                self->DisarmTimer();
                beast::get_lowest_layer(self->m_stream).close();
            });
        } else {
            error_code ignored;
            m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            m_stream.close();
        }
    }

    Listener::Run& m_run;
    Stream m_stream;
    net::steady_timer m_timer;
    net::steady_timer m_wait;  // a slowed request's wait before it runs
    std::uint64_t m_timerGeneration = 0;
    bool m_timedOut = false;
    bool m_stopped = false;
    const std::string m_address;
    const std::uint16_t m_localPort;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::optional<http::response<http::empty_body>> m_continue;
    std::optional<http::response<http::string_body>> m_refusal;
    HttpRequest m_request;
    bool m_keepAlive = false;
    unsigned m_version = 11;
    HttpResponse m_response;
    std::optional<ResponseHead> m_header;
    std::string m_head;                  // the answer's head as sent
    std::unique_ptr<char[]> m_whole;     // a small file's bytes, sent with the head
    bool m_sendBody = false;
    std::uint64_t m_first = 0;
    std::uint64_t m_length = 0;
    std::uint64_t m_offset = 0;
    std::uint64_t m_held = 0;  // bytes counted in the listener's send budget
    std::vector<char> m_chunk;
};

// ---- The activation ----

Listener::Run::Run(ServerLogger& logger_, ServerState& state_, const RequestHandler& handler_,
                   const RequestPlanner& planner_, const ListenerLimits& limits_)
    : logger(logger_),
      state(state_),
      handler(handler_),
      planner(planner_),
      limits(limits_),
      refusals(logger_, state_, limits_.refusalLogInterval),
      held(limits_.heldBytes, limits_.heldBytesPerAddress),
      deadlines([this](std::uint64_t group) { databaseCalls.CancelGroup(group); }),
      workers(std::max<std::size_t>(1, limits_.workers),
              WorkerPool::Shares{limits_.queueLength, limits_.workersPerAddress,
                                 limits_.queuePerAddress}) {
    connectionCap = limits.maxConnections;
    if (connectionCap == 0) {
        rlimit descriptors{};
        const std::size_t soft =
            ::getrlimit(RLIMIT_NOFILE, &descriptors) != 0 ? 1024
            : descriptors.rlim_cur == RLIM_INFINITY      ? 1u << 20
                                                         : descriptors.rlim_cur;
        connectionCap = ConnectionCapFor(soft, workers.Threads());
    }
    std::size_t count = limits.ioThreads;
    if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t i = 0; i < count; ++i) {
        // One thread runs each: the hint spares it the hand-over to idle threads.
        contexts.push_back(std::make_unique<net::io_context>(1));
        keepRunning.push_back(net::make_work_guard(*contexts.back()));
    }
}

Listener::Run::~Run() {
    Stop();
    // The I/O objects go before their context; handlers still queued in the context hold
    // connections, which go with it while the rest of this object is alive.
    acceptors.clear();
    flushTimer.reset();
    keepRunning.clear();
    contexts.clear();
}

namespace {

// Opens, binds and listens as the activation does; throws BindingError with the operator's
// text when the binding cannot be used.
void OpenAcceptor(tcp::acceptor& socket, const Binding& binding) {
    if (binding.port < 0 || binding.port > 65535)
        throw BindingError("Ugyldig port " + std::to_string(binding.port), EINVAL);
    error_code ec;
    net::ip::address address;
    const bool everywhere = binding.address.empty();
    if (everywhere) {
        address = net::ip::address_v6::any();
    } else {
        address = net::ip::make_address(binding.address, ec);
        if (ec) throw BindingError("Ugyldig IP-adresse: " + binding.address, EINVAL);
    }
    tcp::endpoint endpoint(address, static_cast<std::uint16_t>(binding.port));
    socket.open(endpoint.protocol(), ec);
    if (ec && everywhere) {
        // No IPv6 on this machine: every IPv4 address then.
        endpoint =
            tcp::endpoint(net::ip::address_v4::any(), static_cast<std::uint16_t>(binding.port));
        socket.open(endpoint.protocol(), ec);
    }
    if (!ec && endpoint.protocol() == tcp::v6())
        socket.set_option(net::ip::v6_only(!everywhere), ec);
    if (!ec) socket.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) socket.bind(endpoint, ec);
    if (!ec) socket.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw BindingError("Kan ikkje opne " + (everywhere ? std::string("*") : binding.address) +
                               ":" + std::to_string(binding.port) + ": " + ec.message(),
                           ec.value());
}

}  // namespace

void ProbeBinding(const Binding& binding) {
    net::io_context io;
    tcp::acceptor socket(io);
    OpenAcceptor(socket, binding);
}

void Listener::Run::Bind(const Binding& binding) {
    auto acceptor = std::make_unique<Acceptor>(*contexts.front());
    acceptor->tls = binding.tls;
    OpenAcceptor(acceptor->socket, binding);
    acceptor->port = acceptor->socket.local_endpoint().port();
    acceptors.push_back(std::move(acceptor));
}

void Listener::Run::Start() {
    for (auto& acceptor : acceptors) Accept(*acceptor);
    flushTimer = std::make_unique<net::steady_timer>(*contexts.front());
    FlushRefusalsEverySecond();
    for (auto& context : contexts)
        threads.emplace_back([this, &io = *context] {
            TakeThreadRole(ThreadRole::Io);
            RunIo(io);
        });
}

net::io_context& Listener::Run::NextContext() {
    net::io_context& context = *contexts[nextContext];
    nextContext = (nextContext + 1) % contexts.size();
    return context;
}

void Listener::Run::RunIo(net::io_context& io) {
    // A failure in one handler must not take the listener down with it.
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& error) {
            logger.ServerLog(state.RequestCounter.load(),
                             std::string("FEIL: uventa feil i tilkoplingane: ") + error.what());
        } catch (...) {
            logger.ServerLog(state.RequestCounter.load(),
                             "FEIL: uventa feil i tilkoplingane");
        }
    }
}

void Listener::Run::FlushRefusalsEverySecond() {
    flushTimer->expires_after(std::max<std::chrono::milliseconds>(limits.refusalLogInterval,
                                                                  std::chrono::milliseconds(10)));
    flushTimer->async_wait([this](error_code ec) {
        if (ec || stopping.load()) return;
        refusals.Flush();
        FlushRefusalsEverySecond();
    });
}

void Listener::Run::Accept(Acceptor& acceptor) {
    acceptor.socket.async_accept(NextContext(),
                                 [this, &acceptor](error_code ec, tcp::socket socket) {
                                     OnAccept(acceptor, ec, std::move(socket));
                                 });
}

void Listener::Run::OnAccept(Acceptor& acceptor, error_code ec, tcp::socket socket) {
    if (stopping.load() || ec == net::error::operation_aborted) return;
    if (ec) {
        refusals.Report("kan ikkje ta imot tilkopling",
                        "kan ikkje ta imot tilkopling: " + ec.message());
        if (OutOfResources(ec)) {
            // Out of descriptors: a breath, then accept again once some are free.
            acceptor.backoff.expires_after(kAcceptBackoff);
            acceptor.backoff.async_wait([this, &acceptor](error_code waited) {
                if (!waited && !stopping.load()) Accept(acceptor);
            });
            return;
        }
        Accept(acceptor);
        return;
    }
    // Header and body go out in separate writes; without this the client's delayed
    // acknowledgement holds every answer back by tens of milliseconds.
    socket.set_option(tcp::no_delay(true), ec);
    const std::string address = ClientAddress(socket);
    const std::uint16_t localPort = socket.local_endpoint(ec).port();
    switch (connections.Admit(address, connectionCap, limits.maxPerAddress)) {
    case ConnectionTable::Admission::TotalFull:
        RefuseConnection(socket, acceptor.tls, "for mange tilkoplingar samtidig",
                         "for mange tilkoplingar samtidig (" + std::to_string(connectionCap) +
                             "); tilkopling avvist");
        break;
    case ConnectionTable::Admission::AddressFull:
        RefuseConnection(socket, acceptor.tls, "for mange tilkoplingar frå ei adresse",
                         "for mange tilkoplingar frå " + address + " (" +
                             std::to_string(limits.maxPerAddress) + "); tilkopling avvist");
        break;
    case ConnectionTable::Admission::Admitted: {
        std::shared_ptr<ConnectionBase> connection;
        try {
            if (acceptor.tls)
                connection = std::make_shared<Connection<TlsStream>>(
                    *this, address, localPort, beast::tcp_stream(std::move(socket)), *tlsContext);
            else
                connection = std::make_shared<Connection<PlainStream>>(*this, address, localPort,
                                                                       std::move(socket));
        } catch (...) {
            connections.Remove(nullptr, address);
            throw;
        }
        connections.Add(connection.get(), connection);
        // Its first step on its own thread, as every later one.
        net::post(connection->Executor(), [connection] { connection->Start(); });
        break;
    }
    }
    Accept(acceptor);
}

void Listener::Run::RefuseConnection(tcp::socket& socket, bool tls, const std::string& kind,
                                     const std::string& text) {
    refusals.Report(kind, text);
    if (!tls) {
        // Never waits: a client that does not read simply misses the answer.
        const std::string body = ShortHtml(503, "Service Unavailable");
        const std::string answer =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            "Connection: close\r\nRetry-After: 1\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        [[maybe_unused]] const ssize_t sent = ::send(socket.native_handle(), answer.data(),
                                                     answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    error_code ignored;
    socket.close(ignored);
}

RequestPlan Listener::Run::Plan(const HttpRequest& request) {
    if (!planner) return {};
    try {
        return planner(request);
    } catch (...) {
        return {};  // the handler meets the same trouble and answers it
    }
}

HttpResponse Listener::Run::HandleWithDeadline(const HttpRequest& request) {
    const std::uint64_t group = request.databaseGroup;
    deadlines.Watch(group, std::chrono::steady_clock::now() + limits.databaseDeadline);
    HttpResponse response = Handle(request);
    const bool expired = deadlines.Unwatch(group);
    databaseCalls.CloseGroup(group);
    if (!expired) return response;
    const std::string text = "databasen svara ikkje innan fristen på " +
                             std::to_string(limits.databaseDeadline.count()) +
                             " ms; førespurnaden frå " + request.clientAddress +
                             " fekk 500";
    refusals.Report("fristen for databasen gjekk ut", text);
    return InternalError("Databasen svara ikkje innan fristen");
}

HttpResponse Listener::Run::Handle(const HttpRequest& request) {
    try {
        return handler(request);
    } catch (const std::exception& error) {
        return InternalError(error.what());
    } catch (...) {
        return InternalError("Ukjend feil");
    }
}

void Listener::Run::Stop() {
    if (stopped) return;
    stopped = true;
    stopping = true;
    // Requests blocked in the database return at once with a lost connection.
    databaseCalls.CancelAll();
    for (auto& acceptor : acceptors) {
        net::post(acceptor->socket.get_executor(), [&acceptor = *acceptor] {
            error_code ignored;
            acceptor.socket.close(ignored);
            acceptor.backoff.cancel();
        });
    }
    connections.StopAll();
    // Waiting requests are dropped, running ones end soon now that their calls are cancelled.
    workers.Stop();
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    while (connections.Open() > 0 && std::chrono::steady_clock::now() < deadline && !threads.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (auto& context : contexts) context->stop();
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    threads.clear();
}

// ---- Listener ----

Listener::Listener(ServerLogger& logger, ServerState& state, RequestHandler handler,
                   ListenerLimits limits)
    : m_logger(logger), m_state(state), m_handler(std::move(handler)), m_limits(limits) {}

Listener::~Listener() { Deactivate(); }

void Listener::Activate(const std::vector<Binding>& bindings, const TlsSettings& tls) {
    Deactivate();
    auto run = std::make_unique<Run>(m_logger, m_state, m_handler, m_planner, m_limits);
    try {
        bool anyTls = false;
        for (const Binding& binding : bindings) anyTls = anyTls || binding.tls;
        if (anyTls)
            run->tlsContext = MakeTlsContext(
                tls, [this](const std::string& line) { m_logger.ServerLog(0, line); });
        for (const Binding& binding : bindings) run->Bind(binding);
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error(error.code().message());
    }
    run->Start();
    m_run = std::move(run);
    m_active = true;
}

void Listener::Deactivate() {
    if (!m_active.exchange(false)) return;
    m_run.reset();
}

std::vector<std::uint16_t> Listener::BoundPorts() const {
    std::vector<std::uint16_t> ports;
    if (m_run)
        for (const auto& acceptor : m_run->acceptors) ports.push_back(acceptor->port);
    return ports;
}

std::size_t Listener::OpenConnections() const { return m_run ? m_run->connections.Open() : 0; }

std::size_t Listener::ConnectionCap() const { return m_run ? m_run->connectionCap : 0; }

}  // namespace tavlesrv
