#include "server/TlsContext.h"

#include <stdexcept>

namespace tavlesrv {

namespace ssl = boost::asio::ssl;

// TLS 1.2 is the lowest version a current client and server should speak.
std::unique_ptr<ssl::context> MakeTlsContext(const TlsSettings& tls) {
    try {
        auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
        context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                             ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                             ssl::context::no_tlsv1_1);
        context->use_certificate_chain_file(tls.certificateFile);
        context->use_private_key_file(tls.certificateFile, ssl::context::pem);
        context->load_verify_file(tls.certificateFile);
        context->set_verify_mode(ssl::verify_peer | ssl::verify_fail_if_no_peer_cert |
                                 ssl::verify_client_once);
        context->set_verify_depth(tls.verifyDepth);
        return context;
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error("TLS-fila " + tls.certificateFile +
                                 " kan ikkje brukast: " + error.code().message());
    }
}

}  // namespace tavlesrv
