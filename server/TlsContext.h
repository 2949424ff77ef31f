#pragma once

#include <boost/asio/ssl/context.hpp>
#include <functional>
#include <memory>
#include <string>

namespace tavlesrv {

// The TLS layer's files and checks: one PEM file holds the certificate, its key and the
// certificates trusted for client certificates.
struct TlsSettings {
    std::string certificateFile = "mycert.pem";
    int verifyDepth = 1;
};

// The suites offered on TLS 1.2: ECDHE key exchange with AEAD ciphers only (forward secret,
// no CBC). TLS 1.3 keeps the library's own suites.
inline constexpr const char* kTls12Ciphers = "ECDHE+AESGCM:ECDHE+CHACHA20:!aNULL";

// The server's TLS context from the settings. Throws std::runtime_error with a text for the
// operator (Norwegian, naming the file) when the file cannot be used; warning gets a line
// ("ÅTVARING: ...") for a file that works but cannot admit any client.
std::unique_ptr<boost::asio::ssl::context> MakeTlsContext(
    const TlsSettings& tls, const std::function<void(const std::string&)>& warning = {});

}  // namespace tavlesrv
