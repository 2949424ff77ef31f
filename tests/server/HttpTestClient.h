#pragma once

// A small HTTP/1.1 client over plain sockets (or any byte transport) for talking to the real
// listener, and a ServerEvents that records the view lines.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/StringUtils.h"
#include "base/UniqueFile.h"
#include "server/SendableFile.h"
#include "server/ServerEvents.h"
#include "tests/support/WaitUntil.h"

namespace tavlesrv::test {

// Entries of a /proc folder such as /proc/self/fd or /proc/self/task.
inline std::size_t CountEntries(const char* folder) {
    const UniqueDir dir(::opendir(folder));
    if (!dir) return 0;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") ++count;
    }
    return count - (std::string_view(folder) == "/proc/self/fd" ? 1 : 0);  // the DIR's own
}
inline std::size_t OpenFileCount() { return CountEntries("/proc/self/fd"); }
// The threads of this process. The first call starts and joins one thread first: a
// sanitizer's runtime may start a thread of its own beside the first one made
// (ThreadSanitizer does), and that one belongs to the baseline.
inline std::size_t ThreadCount() {
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    return CountEntries("/proc/self/task");
}

// The view lines the server hands over, in order.
class RecordingEvents : public ServerEvents {
public:
    void ViewLine(std::string line) override {
        {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(std::move(line));
        }
        m_changed.notify_all();
    }
    void ListenerStateChanged(bool) override {}
    void ShowError(std::string) override {}

    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Lines that contain text.
    std::size_t Count(std::string_view text) const {
        std::lock_guard lock(m_mutex);
        return CountLocked(text);
    }
    // Waits until at least count lines contain text.
    bool WaitFor(std::string_view text, std::size_t count = 1) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] { return CountLocked(text) >= count; });
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }
    std::string Dump() const {
        std::string all;
        for (const std::string& line : Lines()) all += line + "\n";
        return all;
    }

private:
    std::size_t CountLocked(std::string_view text) const {
        return static_cast<std::size_t>(std::count_if(
            m_lines.begin(), m_lines.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// Bytes in and out; Read gives 0 at a clean end and -1 on an error.
class Transport {
public:
    virtual ~Transport() = default;
    virtual long Read(char* data, std::size_t size) = 0;
    virtual bool Write(std::string_view bytes) = 0;
};

// A blocking TCP connection to a loopback address; every read and write gives up after the
// deadline, so a broken server fails a test instead of hanging it.
// from: the client's own IPv4 loopback address (a second client to a server on 127.0.0.1).
inline UniqueFd ConnectTcp(const std::string& address, std::uint16_t port,
                           const std::string& from = {}) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;
    if (address.find(':') != std::string::npos) {
        family = AF_INET6;
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) != 1) return UniqueFd();
        length = sizeof(sockaddr_in6);
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) != 1) return UniqueFd();
        length = sizeof(sockaddr_in);
    }
    UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return fd;
    timeval timeout{};
    timeout.tv_sec = kDeadline.count();
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Another loopback address is also the client's own, so the server sees a second
    // client (the kernel would otherwise send from 127.0.0.1).
    const std::string source = from.empty() ? address : from;
    if (family == AF_INET && source.starts_with("127.") && source != "127.0.0.1") {
        sockaddr_in local = *reinterpret_cast<sockaddr_in*>(&storage);
        local.sin_port = 0;
        if (::inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1) return UniqueFd();
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            return UniqueFd();
    }
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) fd.reset();
    return fd;
}

class SocketTransport : public Transport {
public:
    explicit SocketTransport(UniqueFd fd) : m_fd(std::move(fd)) {}
    long Read(char* data, std::size_t size) override {
        for (;;) {
            const ssize_t got = ::recv(m_fd.get(), data, size, 0);
            if (got < 0 && errno == EINTR) continue;
            return got;
        }
    }
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    int fd() const { return m_fd.get(); }

private:
    UniqueFd m_fd;
};

// One parsed response.
struct HttpReply {
    int status = 0;
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    std::string Header(std::string_view name) const {
        const std::string* value = Find(name);
        return value != nullptr ? *value : std::string();
    }

private:
    const std::string* Find(std::string_view name) const {
        for (const auto& [key, value] : headers)
            if (EqualsIgnoreCase(key, name)) return &value;
        return nullptr;
    }
};

class HttpClient {
public:
    explicit HttpClient(std::unique_ptr<Transport> transport) : m_transport(std::move(transport)) {}

    // A plain TCP client; Connected() tells whether the connection was made.
    static HttpClient Connect(const std::string& address, std::uint16_t port,
                              const std::string& from = {}) {
        UniqueFd fd = ConnectTcp(address, port, from);
        if (!fd.valid()) return HttpClient(nullptr);
        return HttpClient(std::make_unique<SocketTransport>(std::move(fd)));
    }

    bool Connected() const { return m_transport != nullptr; }
    Transport& GetTransport() { return *m_transport; }
    // The socket of a plain client (-1 otherwise).
    int Fd() const {
        auto* socket = dynamic_cast<SocketTransport*>(m_transport.get());
        return socket != nullptr ? socket->fd() : -1;
    }

    bool Send(std::string_view bytes) { return m_transport && m_transport->Write(bytes); }

    static std::string Format(const std::string& method, const std::string& target,
                              const std::vector<std::string>& headers = {},
                              const std::optional<std::string>& body = std::nullopt) {
        std::string text = method + " " + target + " HTTP/1.1\r\nHost: test\r\n";
        for (const std::string& header : headers) text += header + "\r\n";
        if (body) text += "Content-Length: " + std::to_string(body->size()) + "\r\n";
        text += "\r\n";
        if (body) text += *body;
        return text;
    }

    // Sends one request and reads its answer.
    std::optional<HttpReply> Request(const std::string& method, const std::string& target,
                                     const std::vector<std::string>& headers = {},
                                     const std::optional<std::string>& body = std::nullopt) {
        if (!Send(Format(method, target, headers, body))) return std::nullopt;
        return Read(method == "HEAD");
    }

    // Reads one response (skipping "100 Continue"); nothing when the connection ends first.
    std::optional<HttpReply> Read(bool headRequest = false) {
        for (;;) {
            std::size_t end;
            while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos)
                if (!Fill()) return std::nullopt;
            HttpReply reply;
            const std::string head = m_buffer.substr(0, end + 2);
            m_buffer.erase(0, end + 4);
            std::size_t lineEnd = head.find("\r\n");
            reply.statusLine = head.substr(0, lineEnd);
            if (!reply.statusLine.starts_with("HTTP/1.") || reply.statusLine.size() < 12)
                return reply;  // status 0: not an HTTP answer
            reply.status = std::stoi(reply.statusLine.substr(9, 3));
            for (std::size_t start = lineEnd + 2; start < head.size(); start = lineEnd + 2) {
                lineEnd = head.find("\r\n", start);
                const std::string line = head.substr(start, lineEnd - start);
                const auto colon = line.find(':');
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                reply.headers.emplace_back(line.substr(0, colon), value);
            }
            if (reply.status == 100) continue;
            if (headRequest || reply.status == 204 || reply.status == 304) return reply;
            if (reply.Has("Content-Length")) {
                const std::size_t length = std::stoull(reply.Header("Content-Length"));
                while (m_buffer.size() < length)
                    if (!Fill()) break;
                const std::size_t take = std::min(length, m_buffer.size());
                reply.body = m_buffer.substr(0, take);
                m_buffer.erase(0, take);
                if (take < length) reply.status = -1;  // cut short
                return reply;
            }
            reply.body = ReadToEnd();
            return reply;
        }
    }

    // Everything until the peer closes (or the connection fails).
    std::string ReadToEnd() {
        while (Fill()) {
        }
        return std::exchange(m_buffer, std::string());
    }

    // True when the peer ended the connection; the bytes that came before are kept in
    // *received.
    bool WaitForClose(std::string* received = nullptr) {
        char data[4096];
        for (;;) {
            const long got = m_transport->Read(data, sizeof data);
            if (got > 0) {
                m_buffer.append(data, static_cast<std::size_t>(got));
                continue;
            }
            const bool closed = got == 0 || errno == ECONNRESET || errno == EPIPE;
            if (received != nullptr) *received = std::exchange(m_buffer, std::string());
            return closed;
        }
    }

    void Close() { m_transport.reset(); }

private:
    bool Fill() {
        char data[16 * 1024];
        const long got = m_transport->Read(data, sizeof data);
        if (got <= 0) return false;
        m_buffer.append(data, static_cast<std::size_t>(got));
        return true;
    }

    std::unique_ptr<Transport> m_transport;
    std::string m_buffer;
};

// Whether this machine has the IPv6 loopback address.
inline bool HasIpv6Loopback() {
    UniqueFd fd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    return ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace tavlesrv::test
