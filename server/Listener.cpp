#include "server/Listener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>

#include "server/HttpDate.h"
#include "server/RequestParameters.h"
#include "settings/IniDocument.h"

namespace tavlesrv {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

constexpr const char* kAllowedMethods = "GET, HEAD, POST";

// The listener's short answer for requests that produced nothing, and for refusals.
std::string ShortHtml(unsigned status, std::string_view reason) {
    return "<HTML><BODY><B>" + std::to_string(status) + " " + std::string(reason) +
           "</B></BODY></HTML>";
}

std::string ClientAddress(const tcp::socket& socket) {
    error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return {};
    net::ip::address address = remote.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

// Runs one asynchronous operation on the connection's own context: synchronous for the
// connection thread, but with the stream's time-out and a stop that other threads can post.
template <class Start>
error_code RunOne(net::io_context& context, Start&& start) {
    error_code result = net::error::operation_aborted;
    start([&result](error_code ec, std::size_t = 0) { result = ec; });
    context.restart();
    context.run();
    return result;
}

bool IsTimeout(const error_code& ec) { return ec == beast::error::timeout; }

// A read whose time-out cancels it instead of closing the socket (the stream's own expiry
// closes it), so that a 408 can still be written.
template <class Stream, class Start>
error_code ReadWithTimeout(Stream& stream, net::io_context& context,
                           std::chrono::steady_clock::duration timeout, Start&& start) {
    beast::get_lowest_layer(stream).expires_never();
    net::steady_timer timer(context, timeout);
    bool timedOut = false;
    timer.async_wait([&](error_code ec) {
        if (ec) return;
        timedOut = true;
        error_code ignored;
        beast::get_lowest_layer(stream).socket().cancel(ignored);
    });
    const error_code ec = RunOne(context, [&](auto handler) {
        start([&timer, handler](error_code ec, std::size_t n) mutable {
            timer.cancel();
            handler(ec, n);
        });
    });
    return timedOut ? error_code(beast::error::timeout) : ec;
}

}  // namespace

// One open connection: its context and thread, and how another thread stops it.
struct ConnectionSlot {
    net::io_context context{1};
    std::thread thread;
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::function<void()> stop;  // set while the session lives
};

struct Listener::Impl {
    Impl(ServerLogger& logger, ServerState& state, RequestHandler handler, ListenerLimits limits)
        : logger(logger), state(state), handler(std::move(handler)), limits(limits) {}

    struct Acceptor {
        std::unique_ptr<tcp::acceptor> socket;
        bool tls = false;
        std::uint16_t port = 0;
        std::thread thread;
    };

    void Bind(const Binding& binding);
    void AcceptLoop(Acceptor& acceptor);
    void ReapFinished();
    void StopAll();
    template <class Stream>
    void Serve(Stream& stream, tcp::socket& socket, net::io_context& context);
    template <class Stream>
    bool WriteResponse(Stream& stream, net::io_context& context, const HttpRequest& request,
                       HttpResponse& response, bool keepAlive, unsigned version);
    template <class Stream>
    void SendRefusal(Stream& stream, net::io_context& context, unsigned status,
                     std::string_view reason, const std::string& logText);
    void RunConnection(ConnectionSlot& slot, tcp::socket socket, bool tls);
    // Makes the connection stoppable; false when the listener is already stopping. Either
    // the stopper finds the stop set or the connection finds the flag: never neither.
    bool RegisterStop(ConnectionSlot& slot, std::function<void()> stop) {
        std::lock_guard lock(slot.mutex);
        if (stopping.load()) return false;
        slot.stop = std::move(stop);
        return true;
    }

    ServerLogger& logger;
    ServerState& state;
    RequestHandler handler;
    ListenerLimits limits;
    net::io_context acceptContext{1};
    std::unique_ptr<ssl::context> tlsContext;
    std::vector<std::unique_ptr<Acceptor>> acceptors;
    mutable std::mutex connectionsMutex;
    std::list<std::unique_ptr<ConnectionSlot>> connections;
    std::atomic<bool> stopping{false};
};

void Listener::Impl::Bind(const Binding& binding) {
    if (binding.port < 0 || binding.port > 65535)
        throw std::runtime_error("Ugyldig port " + std::to_string(binding.port));
    error_code ec;
    net::ip::address address;
    const bool everywhere = binding.address.empty();
    if (everywhere) {
        address = net::ip::address_v6::any();
    } else {
        address = net::ip::make_address(binding.address, ec);
        if (ec) throw std::runtime_error("Ugyldig IP-adresse: " + binding.address);
    }
    auto acceptor = std::make_unique<Acceptor>();
    acceptor->tls = binding.tls;
    acceptor->socket = std::make_unique<tcp::acceptor>(acceptContext);
    tcp::endpoint endpoint(address, static_cast<std::uint16_t>(binding.port));
    acceptor->socket->open(endpoint.protocol(), ec);
    if (ec && everywhere) {
        // No IPv6 on this machine: every IPv4 address then.
        endpoint =
            tcp::endpoint(net::ip::address_v4::any(), static_cast<std::uint16_t>(binding.port));
        acceptor->socket->open(endpoint.protocol(), ec);
    }
    if (!ec && endpoint.protocol() == tcp::v6())
        acceptor->socket->set_option(net::ip::v6_only(!everywhere), ec);
    if (!ec) acceptor->socket->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->socket->bind(endpoint, ec);
    if (!ec) acceptor->socket->listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("Kan ikkje opne " +
                                 (everywhere ? std::string("*") : binding.address) + ":" +
                                 std::to_string(binding.port) + ": " + ec.message());
    acceptor->port = acceptor->socket->local_endpoint().port();
    acceptors.push_back(std::move(acceptor));
}

void Listener::Impl::ReapFinished() {
    std::lock_guard lock(connectionsMutex);
    for (auto it = connections.begin(); it != connections.end();) {
        if ((*it)->finished.load()) {
            (*it)->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

void Listener::Impl::AcceptLoop(Acceptor& acceptor) {
    bool failing = false;  // one line per series of failed accepts, not one per attempt
    while (!stopping.load()) {
        auto slot = std::make_unique<ConnectionSlot>();
        tcp::socket socket(slot->context);
        error_code ec;
        acceptor.socket->accept(socket, ec);
        if (stopping.load()) break;
        if (ec) {
            // Out of descriptors or a connection reset before accept: go on after a breath.
            if (!failing)
                logger.ServerLog(0, "FEIL: kan ikkje ta imot tilkopling: " + ec.message());
            failing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        failing = false;
        // Header and body go out in separate writes; without this the client's delayed
        // acknowledgement holds every answer back by tens of milliseconds.
        socket.set_option(tcp::no_delay(true), ec);
        ReapFinished();
        std::lock_guard lock(connectionsMutex);
        if (connections.size() >= limits.maxConnections) {
            logger.ServerLog(state.RequestCounter.load(),
                             "FEIL: for mange tilkoplingar samtidig (" +
                                 std::to_string(limits.maxConnections) + "); tilkopling avvist");
            if (!acceptor.tls) {
                const std::string body = ShortHtml(503, "Service Unavailable");
                const std::string answer =
                    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\n"
                    "Connection: close\r\nRetry-After: 1\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
                ::send(socket.native_handle(), answer.data(), answer.size(),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            socket.close(ec);
            continue;
        }
        ConnectionSlot& ref = *slot;
        connections.push_back(std::move(slot));
        ref.thread = std::thread([this, &ref, s = std::move(socket), tls = acceptor.tls]() mutable {
            RunConnection(ref, std::move(s), tls);
            ref.finished = true;
        });
    }
}

void Listener::Impl::RunConnection(ConnectionSlot& slot, tcp::socket socket, bool tls) {
    logger.ServerLog(state.RequestCounter.load(), "Inngåande tilkopling");
    beast::tcp_stream tcpStream(std::move(socket));
    if (tls) {
        ssl::stream<beast::tcp_stream> stream(std::move(tcpStream), *tlsContext);
        if (!RegisterStop(slot, [&slot, &stream] {
                net::post(slot.context, [&stream] { beast::get_lowest_layer(stream).close(); });
            }))
            return;
        beast::get_lowest_layer(stream).expires_after(limits.readTimeout);
        const error_code ec = RunOne(slot.context, [&](auto handler) {
            stream.async_handshake(ssl::stream_base::server, handler);
        });
        if (ec) {
            logger.ServerLog(state.RequestCounter.load(),
                             "FEIL: TLS-handtrykket mislukkast: " + ec.message());
        } else {
            Serve(stream, beast::get_lowest_layer(stream).socket(), slot.context);
            // Say goodbye: close_notify out, then a short wait for the client's answer.
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(1));
            RunOne(slot.context, [&](auto handler) { stream.async_shutdown(handler); });
        }
        std::lock_guard lock(slot.mutex);
        slot.stop = nullptr;
    } else {
        if (!RegisterStop(slot, [&slot, &tcpStream] {
                net::post(slot.context, [&tcpStream] { tcpStream.close(); });
            }))
            return;
        Serve(tcpStream, tcpStream.socket(), slot.context);
        std::lock_guard lock(slot.mutex);
        slot.stop = nullptr;
    }
    logger.ServerLog(state.RequestCounter.load(), "Tilkoplinga er avslutta");
    logger.Events().RestoreCursor();
}

template <class Stream>
void Listener::Impl::SendRefusal(Stream& stream, net::io_context& context, unsigned status,
                                 std::string_view reason, const std::string& logText) {
    logger.ServerLog(state.RequestCounter.load(), "FEIL: " + logText);
    http::response<http::string_body> response{static_cast<http::status>(status), 11};
    response.set(http::field::content_type, "text/html");
    response.set(http::field::server, "tavlesrv");
    if (status == 405) response.set(http::field::allow, kAllowedMethods);
    response.keep_alive(false);
    response.body() = ShortHtml(status, reason);
    response.prepare_payload();
    beast::get_lowest_layer(stream).expires_after(limits.readTimeout);
    RunOne(context, [&](auto handler) { http::async_write(stream, response, handler); });
}

template <class Stream>
void Listener::Impl::Serve(Stream& stream, tcp::socket& socket, net::io_context& context) {
    const std::string clientAddress = ClientAddress(socket);
    error_code ec;
    const std::uint16_t localPort = socket.local_endpoint(ec).port();
    beast::flat_buffer buffer;
    while (!stopping.load()) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.headerLimit));
        parser.body_limit(limits.bodyLimit);
        ec = ReadWithTimeout(stream, context, limits.readTimeout, [&](auto handler) {
            http::async_read_header(stream, buffer, parser, handler);
        });
        if (!ec && parser.get()[http::field::expect] == "100-continue" && !parser.is_done()) {
            http::response<http::empty_body> proceed{http::status::continue_, 11};
            ec =
                RunOne(context, [&](auto handler) { http::async_write(stream, proceed, handler); });
        }
        if (!ec && !parser.is_done()) {
            ec = ReadWithTimeout(stream, context, limits.readTimeout, [&](auto handler) {
                http::async_read(stream, buffer, parser, handler);
            });
        }
        if (ec) {
            const bool started = parser.got_some() || buffer.size() > 0;
            if (ec == http::error::end_of_stream || ec == net::error::eof ||
                ec == net::error::operation_aborted || ec == net::error::connection_reset ||
                (IsTimeout(ec) && !started) || stopping.load())
                return;  // the client is done (or idle), or the listener stops
            if (ec == ssl::error::stream_truncated) return;
            if (IsTimeout(ec)) {
                SendRefusal(stream, context, 408, "Request Timeout",
                            "tidsavbrot: klienten " + clientAddress + " sende ikkje ferdig");
            } else if (ec == http::error::header_limit) {
                SendRefusal(stream, context, 431, "Request Header Fields Too Large",
                            "for store hovudfelt frå " + clientAddress);
            } else if (ec == http::error::body_limit) {
                SendRefusal(stream, context, 413, "Payload Too Large",
                            "for stor førespurnad frå " + clientAddress);
            } else if (ec == http::error::partial_message) {
                logger.ServerLog(state.RequestCounter.load(), "FEIL: klienten " + clientAddress +
                                                                  " forsvann midt i førespurnaden");
                return;
            } else {
                SendRefusal(stream, context, 400, "Bad Request",
                            "ugyldig førespurnad frå " + clientAddress + ": " + ec.message());
            }
            return;
        }

        const auto& message = parser.get();
        const http::verb verb = message.method();
        if (verb != http::verb::get && verb != http::verb::head && verb != http::verb::post) {
            SendRefusal(stream, context, 405, "Method Not Allowed",
                        "metoden " + std::string(message.method_string()) + " er ikkje støtta");
            return;
        }

        HttpRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        const auto question = request.target.find('?');
        request.rawPath = request.target.substr(0, question);
        if (question != std::string::npos) request.rawQuery = request.target.substr(question + 1);
        request.path = DecodePath(request.rawPath);
        request.contentType = std::string(message[http::field::content_type]);
        request.ifModifiedSince = std::string(message[http::field::if_modified_since]);
        request.range = std::string(message[http::field::range]);
        request.clientAddress = clientAddress;
        request.localPort = localPort;
        request.body = message.body();
        const std::string_view type = request.contentType;
        if (verb == http::verb::post &&
            EqualsIgnoreCase(type.substr(0, type.find(';')), "application/x-www-form-urlencoded"))
            AppendParameters(request.parameters, request.body, CharsetOf(request.contentType));
        AppendParameters(request.parameters, request.rawQuery, ParameterCharset::Utf8);

        HttpResponse response;
        try {
            response = handler(request);
        } catch (const std::exception& error) {
            response = InternalError(error.what());
        } catch (...) {
            response = InternalError("Ukjend feil");
        }
        const bool keepAlive = message.keep_alive() && !stopping.load();
        if (!WriteResponse(stream, context, request, response, keepAlive, message.version()) ||
            !keepAlive)
            return;
    }
}

template <class Stream>
bool Listener::Impl::WriteResponse(Stream& stream, net::io_context& context,
                                   const HttpRequest& request, HttpResponse& response,
                                   bool keepAlive, unsigned version) {
    const bool head = request.method == "HEAD";
    if (!response.Produced()) {
        response.status = 404;
        response.contentType = "text/html";
        response.body = ShortHtml(404, "Not Found");
    }

    http::response<http::empty_body> header{static_cast<http::status>(response.status), version};
    header.set(http::field::server, "tavlesrv");
    if (!response.contentType.empty()) header.set(http::field::content_type, response.contentType);
    for (const auto& [name, value] : response.headers) header.set(name, value);
    header.keep_alive(keepAlive);

    std::uint64_t first = 0;
    std::uint64_t length = response.body ? response.body->size() : response.fileSize;
    bool sendBody = !head;
    if (response.file.valid()) {
        header.set(http::field::accept_ranges, "bytes");
        if (response.lastModified != 0)
            header.set(http::field::last_modified, FormatHttpDate(response.lastModified));
        const std::time_t since = ParseHttpDate(request.ifModifiedSince);
        const ByteRange range = ParseRange(request.range, response.fileSize);
        if (response.allowNotModified && response.lastModified != 0 && since != 0 &&
            response.lastModified <= since) {
            header.result(http::status::not_modified);
            header.erase(http::field::content_type);
            length = 0;
            sendBody = false;
        } else if (range.kind == ByteRange::Kind::Unsatisfiable) {
            header.result(http::status::range_not_satisfiable);
            header.set(http::field::content_range, "bytes */" + std::to_string(response.fileSize));
            length = 0;
            sendBody = false;
        } else if (range.kind == ByteRange::Kind::Partial) {
            header.result(http::status::partial_content);
            first = range.first;
            length = range.length;
            header.set(http::field::content_range, "bytes " + std::to_string(first) + "-" +
                                                       std::to_string(first + length - 1) + "/" +
                                                       std::to_string(response.fileSize));
        }
    }
    if (header.result() != http::status::not_modified) header.content_length(length);

    http::response_serializer<http::empty_body> serializer{header};
    beast::get_lowest_layer(stream).expires_after(limits.readTimeout);
    error_code ec = RunOne(
        context, [&](auto handler) { http::async_write_header(stream, serializer, handler); });
    if (!ec && sendBody && length > 0) {
        if (response.body) {
            beast::get_lowest_layer(stream).expires_after(limits.readTimeout);
            ec = RunOne(context, [&](auto handler) {
                net::async_write(stream, net::buffer(response.body->data() + first, length),
                                 handler);
            });
        } else {
            std::vector<char> chunk(64 * 1024);
            std::uint64_t offset = first;
            const std::uint64_t end = first + length;
            while (!ec && offset < end) {
                const std::size_t wanted =
                    static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - offset));
                const ssize_t got =
                    ::pread(response.file.get(), chunk.data(), wanted, static_cast<off_t>(offset));
                if (got <= 0) {
                    ec = got == 0 ? net::error::eof
                                  : error_code(errno, boost::system::system_category());
                    break;
                }
                beast::get_lowest_layer(stream).expires_after(limits.readTimeout);
                ec = RunOne(context, [&](auto handler) {
                    net::async_write(
                        stream, net::buffer(chunk.data(), static_cast<std::size_t>(got)), handler);
                });
                offset += static_cast<std::uint64_t>(got);
            }
        }
    }
    if (response.afterSend) response.afterSend(!ec, ec ? ec.message() : std::string());
    return !ec;
}

void Listener::Impl::StopAll() {
    stopping = true;
    for (auto& acceptor : acceptors) {
        // Wakes the blocked accept; closing from here would race with it.
        ::shutdown(acceptor->socket->native_handle(), SHUT_RDWR);
    }
    for (auto& acceptor : acceptors)
        if (acceptor->thread.joinable()) acceptor->thread.join();
    acceptors.clear();
    std::list<std::unique_ptr<ConnectionSlot>> open;
    {
        std::lock_guard lock(connectionsMutex);
        open.swap(connections);
    }
    for (auto& slot : open) {
        std::lock_guard lock(slot->mutex);
        if (slot->stop) slot->stop();
    }
    for (auto& slot : open)
        if (slot->thread.joinable()) slot->thread.join();
}

Listener::Listener(ServerLogger& logger, ServerState& state, RequestHandler handler,
                   ListenerLimits limits)
    : m_impl(std::make_unique<Impl>(logger, state, std::move(handler), limits)) {}

Listener::~Listener() { Deactivate(); }

void Listener::Activate(const std::vector<Binding>& bindings, const TlsSettings& tls) {
    Deactivate();
    Impl& impl = *m_impl;
    impl.stopping = false;
    try {
        bool anyTls = false;
        for (const Binding& binding : bindings) anyTls = anyTls || binding.tls;
        if (anyTls) impl.tlsContext = MakeTlsContext(tls);
        for (const Binding& binding : bindings) impl.Bind(binding);
    } catch (const boost::system::system_error& error) {
        impl.acceptors.clear();
        throw std::runtime_error(error.code().message());
    } catch (...) {
        impl.acceptors.clear();
        throw;
    }
    for (auto& acceptor : impl.acceptors) {
        Impl::Acceptor& ref = *acceptor;
        ref.thread = std::thread([&impl, &ref] { impl.AcceptLoop(ref); });
    }
    m_active = true;
}

void Listener::Deactivate() {
    if (!m_active.exchange(false)) return;
    m_impl->StopAll();
}

std::vector<std::uint16_t> Listener::BoundPorts() const {
    std::vector<std::uint16_t> ports;
    for (const auto& acceptor : m_impl->acceptors) ports.push_back(acceptor->port);
    return ports;
}

std::size_t Listener::OpenConnections() const {
    std::lock_guard lock(m_impl->connectionsMutex);
    std::size_t open = 0;
    for (const auto& slot : m_impl->connections) open += slot->finished ? 0 : 1;
    return open;
}

}  // namespace tavlesrv
