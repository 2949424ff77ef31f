#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

namespace tavlesrv {

// The TLS layer's files and checks: one PEM file holds the certificate, its key and the
// certificates trusted for client certificates.
struct TlsSettings {
    std::string certificateFile = "mycert.pem";
    int verifyDepth = 1;
};

// The server's TLS context from the settings; throws std::runtime_error with a text for the
// operator when the files cannot be used.
std::unique_ptr<boost::asio::ssl::context> MakeTlsContext(const TlsSettings& tls);

}  // namespace tavlesrv
