#include "server/TlsContext.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "base/FileIO.h"
#include "server/OpenSslHandles.h"

namespace tavlesrv {

namespace ssl = boost::asio::ssl;

namespace {

// A server must never stop to ask a terminal for a key's pass phrase.
int NoPassphrase(char*, int, int, void*) { return -1; }

std::runtime_error Unusable(const std::string& text) { return std::runtime_error(text); }

// What the file holds, checked the way the TLS layer will use it: the first certificate is
// the server's, the first private key must belong to it, every certificate is trusted for
// client certificates.
struct PemContents {
    std::vector<Certificate> certificates;
    PrivateKey key;
    std::string text;
};

PemContents ReadPem(const std::string& path, const std::string& shown) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) throw Unusable("TLS-fila " + shown + " finst ikkje");
        throw Unusable("TLS-fila " + shown + " kan ikkje lesast: " + std::strerror(code));
    }
    if (S_ISDIR(info.st_mode)) throw Unusable("TLS-fila " + shown + " er ei mappe, ikkje ei fil");
    if (!S_ISREG(info.st_mode)) throw Unusable("TLS-fila " + shown + " er ikkje ei vanleg fil");

    std::string text;
    if (const std::error_code error = ReadWholeFile(path, text))
        throw Unusable("TLS-fila " + shown + " kan ikkje lesast: " + error.message());

    PemContents contents;
    contents.text = text;
    ERR_clear_error();
    {
        Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
        while (X509* cert = PEM_read_bio_X509_AUX(bio.get(), nullptr, NoPassphrase, nullptr))
            contents.certificates.emplace_back(cert);
    }
    ERR_clear_error();
    if (contents.certificates.empty())
        throw Unusable("TLS-fila " + shown + " inneheld ikkje noko sertifikat i PEM-form");
    // Any of "PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY", "ENCRYPTED PRIVATE KEY".
    if (text.find("PRIVATE KEY-----") == std::string::npos)
        throw Unusable("TLS-fila " + shown + " inneheld sertifikat, men ingen privat nøkkel");
    {
        Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
        contents.key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr));
    }
    ERR_clear_error();
    if (!contents.key)
        throw Unusable("Den private nøkkelen i TLS-fila " + shown +
                       " kan ikkje lesast (skadd, eller kryptert med passord)");
    if (X509_check_private_key(contents.certificates.front().get(), contents.key.get()) != 1) {
        ERR_clear_error();
        throw Unusable("Den private nøkkelen i TLS-fila " + shown +
                       " høyrer ikkje til sertifikatet (det første sertifikatet i fila)");
    }
    return contents;
}

// The session id context: a digest of the file's path and contents, so a session is only
// ever resumed under the certificate file (and trusted CAs) it was made under. OpenSSL
// refuses every resumption of a verified client without one.
std::vector<unsigned char> SessionContext(const std::string& shown, const std::string& text) {
    std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    const std::string identity = shown + '\0' + text;
    if (EVP_Digest(identity.data(), identity.size(), digest.data(), &length, EVP_sha256(),
                   nullptr) != 1)
        throw std::runtime_error("TLS-øktene kan ikkje setjast opp");
    digest.resize(std::min<std::size_t>(length, SSL_MAX_SID_CTX_LENGTH));
    return digest;
}

// A ticket is only taken when the session it carries holds the client's verified
// certificate (sessions are only made after a handshake that verified one); anything
// else means a full handshake, never a session without a certificate.
SSL_TICKET_RETURN DecryptedTicket(SSL*, SSL_SESSION* session, const unsigned char*, size_t,
                                  SSL_TICKET_STATUS status, void*) {
    switch (status) {
    case SSL_TICKET_SUCCESS:
    case SSL_TICKET_SUCCESS_RENEW:
        if (session == nullptr || SSL_SESSION_get0_peer(session) == nullptr)
            return SSL_TICKET_RETURN_IGNORE_RENEW;
        return status == SSL_TICKET_SUCCESS ? SSL_TICKET_RETURN_USE : SSL_TICKET_RETURN_USE_RENEW;
    case SSL_TICKET_FATAL_ERR_MALLOC:
    case SSL_TICKET_FATAL_ERR_OTHER:
        return SSL_TICKET_RETURN_ABORT;
    default:  // no ticket, or one this context cannot read (another activation's)
        return SSL_TICKET_RETURN_IGNORE_RENEW;
    }
}

}  // namespace

std::unique_ptr<ssl::context> MakeTlsContext(
    const TlsSettings& tls, const std::function<void(const std::string&)>& warning) {
    std::error_code ignored;
    const std::string shown = std::filesystem::absolute(tls.certificateFile, ignored).string();
    const PemContents contents = ReadPem(tls.certificateFile, shown);

    // Client certificates are checked against the file's certificates within the verify
    // depth; without one that may sign, every client is refused in the handshake.
    bool anyAuthority = false;
    for (const Certificate& cert : contents.certificates)
        anyAuthority = anyAuthority || X509_check_ca(cert.get()) > 0;
    if (!anyAuthority && warning)
        warning("ÅTVARING: TLS-fila " + shown +
                " inneheld ikkje noko CA-sertifikat, så tenaren kan ikkje godta noko "
                "klientsertifikat: alle TLS-klientar blir avviste");

    try {
        auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
        SSL_CTX* native = context->native_handle();
        // TLS 1.2 is the lowest version a current client and server should speak.
        SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
        context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                             ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                             ssl::context::no_tlsv1_1);
        if (SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1)
            throw std::runtime_error("TLS 1.2-suitane kan ikkje setjast");
        SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE);
        SSL_CTX_set_default_passwd_cb(native, NoPassphrase);
        context->use_certificate_chain_file(tls.certificateFile);
        context->use_private_key_file(tls.certificateFile, ssl::context::pem);
        context->load_verify_file(tls.certificateFile);
        context->set_verify_mode(ssl::verify_peer | ssl::verify_fail_if_no_peer_cert |
                                 ssl::verify_client_once);
        context->set_verify_depth(tls.verifyDepth);
        // Resumption (session ids on TLS 1.2, tickets on both): browsers offer the session of
        // their last connection on every new one. Each activation has its own cache and
        // ticket keys, so a session never outlives the listener it was made by.
        const std::vector<unsigned char> sessionContext = SessionContext(shown, contents.text);
        if (SSL_CTX_set_session_id_context(native, sessionContext.data(),
                                           static_cast<unsigned int>(sessionContext.size())) != 1)
            throw std::runtime_error("TLS-øktene kan ikkje setjast opp");
        SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_SERVER);
        // Only verified clients leave a session here; enough for every phone of a company,
        // bounded whatever they do.
        SSL_CTX_sess_set_cache_size(native, 4096);
        SSL_CTX_set_session_ticket_cb(native, nullptr, DecryptedTicket, nullptr);
        return context;
    } catch (const boost::system::system_error& error) {
        // The checks above name the usual faults; this is what the library still found.
        throw std::runtime_error("TLS-fila " + shown +
                                 " kan ikkje brukast: " + error.code().message());
    }
}

}  // namespace tavlesrv
