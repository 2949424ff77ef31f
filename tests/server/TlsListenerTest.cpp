#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/LogHook.h"
#include "server/CertificateMaker.h"
#include "server/Listener.h"
#include "server/ListenerActivation.h"
#include "tests/server/HttpTestClient.h"
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;

using test::HttpClient;

using test::Cert;
using test::EncryptedPem;
using test::Key;
using test::MakeCertificate;
using test::Pem;

// The test's own public key infrastructure: a CA with a server and a client certificate,
// and an unrelated CA with a client certificate of its own.
struct Pki {
    Pki() {
        caKey.reset(EVP_EC_gen("P-256"));
        serverKey.reset(EVP_EC_gen("P-256"));
        clientKey.reset(EVP_EC_gen("P-256"));
        strangerCaKey.reset(EVP_EC_gen("P-256"));
        strangerKey.reset(EVP_EC_gen("P-256"));
        rsaServerKey.reset(EVP_RSA_gen(2048));
        ca = MakeCertificate(caKey.get(), "Test CA", nullptr, nullptr, true, 1);
        server = MakeCertificate(serverKey.get(), "localhost", ca.get(), caKey.get(), false, 2);
        client = MakeCertificate(clientKey.get(), "kari", ca.get(), caKey.get(), false, 3);
        strangerCa = MakeCertificate(strangerCaKey.get(), "Test CA", nullptr, nullptr, true, 1);
        stranger = MakeCertificate(strangerKey.get(), "kari", strangerCa.get(), strangerCaKey.get(),
                                   false, 3);
        rsaServer =
            MakeCertificate(rsaServerKey.get(), "localhost", ca.get(), caKey.get(), false, 4);
        // Server certificate, its key and the trusted CA, in one file.
        test::WriteFileBytes(dir.path() / "mycert.pem",
                             Pem(server.get()) + Pem(serverKey.get()) + Pem(ca.get()));
    }
    std::string CertificateFile() const { return (dir.path() / "mycert.pem").string(); }

    test::TempDir dir;
    Key caKey, serverKey, clientKey, strangerCaKey, strangerKey, rsaServerKey;
    Cert ca, server, client, strangerCa, stranger, rsaServer;
};

// A TLS client over a plain socket, with OpenSSL directly.
class TlsTransport : public test::Transport {
public:
    ~TlsTransport() override {
        if (m_ssl != nullptr) SSL_free(m_ssl);
        if (m_context != nullptr) SSL_CTX_free(m_context);
    }
    long Read(char* data, std::size_t size) override {
        const int got = SSL_read(m_ssl, data, static_cast<int>(size));
        if (got > 0) return got;
        lastError = SSL_get_error(m_ssl, got);
        if (lastError == SSL_ERROR_ZERO_RETURN) return 0;
        // The peer closed the socket without a close_notify: ended, but truncated.
        if (lastError == SSL_ERROR_SSL &&
            ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
            return 0;
        return -1;
    }
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const int sent = SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size()));
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    SSL* m_ssl = nullptr;
    SSL_CTX* m_context = nullptr;
    UniqueFd m_fd;
    int lastError = 0;
};

struct TlsOptions {
    int version = TLS1_3_VERSION;  // the only version the client offers
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    X509* serverCa = nullptr;  // what the server's certificate is checked against; null: the
                               // test CA
};

struct TlsConnection {
    bool handshakeDone = false;
    std::string error;  // the client's OpenSSL error text when the handshake failed
    unsigned long errorCode = 0;
    TlsTransport* tls = nullptr;  // owned by client
    HttpClient client{nullptr};
};

TlsConnection ConnectTls(std::uint16_t port, const Pki& pki, const TlsOptions& options) {
    TlsConnection connection;
    auto transport = std::make_unique<TlsTransport>();
    connection.tls = transport.get();
    transport->m_fd = test::ConnectTcp("127.0.0.1", port);
    if (!transport->m_fd.valid()) {
        connection.error = "no TCP connection";
        return connection;
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    transport->m_context = context;
    if (options.version < TLS1_2_VERSION) SSL_CTX_set_security_level(context, 0);
    SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(context, options.version);
    SSL_CTX_set_max_proto_version(context, options.version);
    // The client checks the server's certificate against the test CA.
    X509_STORE_add_cert(SSL_CTX_get_cert_store(context),
                        options.serverCa != nullptr ? options.serverCa : pki.ca.get());
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (options.cert != nullptr) {
        SSL_CTX_use_certificate(context, options.cert);
        SSL_CTX_use_PrivateKey(context, options.key);
    }
    transport->m_ssl = SSL_new(context);
    SSL_set_fd(transport->m_ssl, transport->m_fd.get());
    ERR_clear_error();
    if (SSL_connect(transport->m_ssl) == 1) {
        connection.handshakeDone = true;
    } else {
        connection.errorCode = ERR_peek_last_error();
        char text[256];
        ERR_error_string_n(connection.errorCode, text, sizeof text);
        connection.error = text;
    }
    connection.client = HttpClient(std::move(transport));
    return connection;
}

HttpResponse Echo(const HttpRequest& request) {
    HttpResponse response;
    response.contentType = "text/plain";
    response.body =
        request.method + " " + request.target + " port " + std::to_string(request.localPort);
    return response;
}

class TlsListenerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pki = new Pki(); }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    TlsListenerTest() {
        ListenerLimits limits;
        limits.headTimeout = limits.idleTimeout = limits.bodyTimeout = std::chrono::seconds(2);
        limits.refusalLogInterval = std::chrono::milliseconds(0);  // every refusal its own line
        listener = std::make_unique<Listener>(
            logger, state,
            [this](const HttpRequest& request) {
                ++calls;
                return Echo(request);
            },
            limits);
    }

    // A plain and a TLS binding; the TLS port.
    void Start() {
        TlsSettings tls;
        tls.certificateFile = pki->CertificateFile();
        listener->Activate({{"127.0.0.1", 0, false}, {"127.0.0.1", 0, true}}, tls);
        const auto ports = listener->BoundPorts();
        ASSERT_EQ(ports.size(), 2u);
        plainPort = ports[0];
        tlsPort = ports[1];
    }

    TlsOptions Trusted(int version = TLS1_3_VERSION) const {
        return {version, pki->client.get(), pki->clientKey.get()};
    }

    void ExpectTlsServes(int version = TLS1_3_VERSION) {
        TlsConnection connection = ConnectTls(tlsPort, *pki, Trusted(version));
        ASSERT_TRUE(connection.handshakeDone) << connection.error << "\n" << events.Dump();
        const auto reply = connection.client.Request("GET", "/sikker");
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, "GET /sikker port " + std::to_string(tlsPort));
    }

    void ExpectPlainServes() {
        HttpClient client = HttpClient::Connect("127.0.0.1", plainPort);
        const auto reply = client.Request("GET", "/open");
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->body, "GET /open port " + std::to_string(plainPort));
    }

    // The server refused this client: the handshake failed, or (TLS 1.3, where the client
    // finishes before the server has checked its certificate) no answer ever comes.
    void ExpectRefused(TlsConnection& connection, int version) {
        if (version < TLS1_3_VERSION) {
            EXPECT_FALSE(connection.handshakeDone);
        }
        if (connection.handshakeDone) {
            connection.client.Send(HttpClient::Format("GET", "/hemmeleg"));
            EXPECT_FALSE(connection.client.Read().has_value());
        }
        EXPECT_TRUE(events.WaitFor("FEIL: TLS-handtrykket mislukkast")) << events.Dump();
        EXPECT_EQ(calls.load(), 0);
    }

    static Pki* pki;
    test::RecordingEvents events;
    ServerLogger logger{events, ProcessLogSink()};
    ServerState state;
    std::atomic<int> calls{0};
    std::unique_ptr<Listener> listener;
    std::uint16_t plainPort = 0;
    std::uint16_t tlsPort = 0;
};

Pki* TlsListenerTest::pki = nullptr;

TEST_F(TlsListenerTest, TrustedClientIsServedOverTls12And13) {
    Start();
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        TlsConnection connection = ConnectTls(tlsPort, *pki, Trusted(version));
        ASSERT_TRUE(connection.handshakeDone) << connection.error << "\n" << events.Dump();
        EXPECT_EQ(SSL_version(connection.tls->m_ssl), version);
        // Keep-alive over TLS, then a request that closes.
        for (const std::string target : {"/en", "/to?x=%C3%A6"}) {
            const auto reply = connection.client.Request("GET", target);
            ASSERT_TRUE(reply.has_value()) << target;
            EXPECT_EQ(reply->status, 200);
            EXPECT_EQ(reply->body, "GET " + target + " port " + std::to_string(tlsPort));
        }
        const auto last =
            connection.client.Request("POST", "/slutt", {"Connection: close"}, std::string("a=1"));
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->body, "POST /slutt port " + std::to_string(tlsPort));
        EXPECT_TRUE(connection.client.WaitForClose());
    }
    EXPECT_EQ(calls.load(), 6);
    EXPECT_EQ(events.Count("FEIL:"), 0u) << events.Dump();
}

TEST_F(TlsListenerTest, ServerSendsCloseNotifyBeforeClosing) {
    Start();
    TlsConnection connection = ConnectTls(tlsPort, *pki, Trusted());
    ASSERT_TRUE(connection.handshakeDone) << connection.error;
    ASSERT_TRUE(connection.client.Request("GET", "/slutt", {"Connection: close"}).has_value());
    EXPECT_TRUE(connection.client.WaitForClose());
    EXPECT_EQ(connection.tls->lastError, SSL_ERROR_ZERO_RETURN)
        << "the connection ended without a TLS close_notify (a truncation to the client)";
}

TEST_F(TlsListenerTest, ClientWithoutCertificateIsRefused) {
    Start();
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        const std::size_t before = events.Count("FEIL: TLS-handtrykket mislukkast");
        TlsConnection connection = ConnectTls(tlsPort, *pki, {version, nullptr, nullptr});
        ExpectRefused(connection, version);
        EXPECT_TRUE(events.WaitFor("FEIL: TLS-handtrykket mislukkast", before + 1));
    }
    ExpectTlsServes();
}

TEST_F(TlsListenerTest, ClientWithUntrustedCertificateIsRefused) {
    Start();
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        const std::size_t before = events.Count("FEIL: TLS-handtrykket mislukkast");
        TlsConnection connection =
            ConnectTls(tlsPort, *pki, {version, pki->stranger.get(), pki->strangerKey.get()});
        ExpectRefused(connection, version);
        EXPECT_TRUE(events.WaitFor("FEIL: TLS-handtrykket mislukkast", before + 1));
    }
    ExpectTlsServes();
}

TEST_F(TlsListenerTest, Tls11ClientIsRefused) {
    Start();
    TlsConnection connection = ConnectTls(tlsPort, *pki, Trusted(TLS1_1_VERSION));
    EXPECT_FALSE(connection.handshakeDone);
    // Refused by the server's alert, not by the client's own library.
    EXPECT_EQ(ERR_GET_REASON(connection.errorCode), SSL_R_TLSV1_ALERT_PROTOCOL_VERSION)
        << connection.error;
    EXPECT_TRUE(events.WaitFor("FEIL: TLS-handtrykket mislukkast")) << events.Dump();
    ExpectTlsServes(TLS1_2_VERSION);
}

TEST_F(TlsListenerTest, PlainBindingWorksAlongsideAndPlainHttpOnTheTlsPortIsHarmless) {
    Start();
    ExpectPlainServes();
    ExpectTlsServes();

    // Plain HTTP to the TLS port: no answer in HTTP, the connection ends.
    HttpClient confused = HttpClient::Connect("127.0.0.1", tlsPort);
    ASSERT_TRUE(confused.Send(HttpClient::Format("GET", "/")));
    std::string received;
    EXPECT_TRUE(confused.WaitForClose(&received));
    EXPECT_FALSE(received.starts_with("HTTP/")) << received;
    EXPECT_TRUE(events.WaitFor("FEIL: TLS-handtrykket mislukkast")) << events.Dump();

    // TLS to the plain port: refused there in plain HTTP.
    TlsConnection wrongPort = ConnectTls(plainPort, *pki, Trusted());
    EXPECT_FALSE(wrongPort.handshakeDone);

    ExpectPlainServes();
    ExpectTlsServes(TLS1_2_VERSION);
    EXPECT_TRUE(listener->Active());
}

TEST_F(TlsListenerTest, DeactivateEndsTlsConnectionsInAndAfterTheHandshake) {
    const std::size_t threadsBefore = test::ThreadCount();
    Start();
    TlsConnection idle = ConnectTls(tlsPort, *pki, Trusted());
    ASSERT_TRUE(idle.handshakeDone);
    ASSERT_TRUE(idle.client.Request("GET", "/en").has_value());
    HttpClient silent = HttpClient::Connect("127.0.0.1", tlsPort);  // never says hello
    ASSERT_TRUE(test::WaitUntil([&] { return listener->OpenConnections() == 2; }));

    listener->Deactivate();
    EXPECT_FALSE(listener->Active());
    EXPECT_EQ(listener->OpenConnections(), 0u);
    EXPECT_TRUE(test::WaitUntil([&] { return test::ThreadCount() <= threadsBefore; }));
    EXPECT_TRUE(idle.client.WaitForClose());
    EXPECT_TRUE(silent.WaitForClose());
}

TEST_F(TlsListenerTest, MissingCertificateFileMakesActivateThrow) {
    test::TempDir empty;
    TlsSettings missing;
    missing.certificateFile = (empty.path() / "mycert.pem").string();
    try {
        listener->Activate({{"127.0.0.1", 0, false}, {"127.0.0.1", 0, true}}, missing);
        ADD_FAILURE() << "Activate without a certificate file did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(missing.certificateFile), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(listener->Active());
    EXPECT_TRUE(listener->BoundPorts().empty());

    // A file that is no PEM at all.
    test::WriteFileBytes(empty.path() / "mycert.pem", "ikkje eit sertifikat\n");
    EXPECT_THROW(listener->Activate({{"127.0.0.1", 0, true}}, missing), std::runtime_error);
    EXPECT_FALSE(listener->Active());
}

TEST_F(TlsListenerTest, DefaultCertificateIsMycertPemInTheCurrentFolder) {
    const std::filesystem::path previous = std::filesystem::current_path();
    test::TempDir empty;
    std::filesystem::current_path(empty.path());
    EXPECT_THROW(listener->Activate({{"127.0.0.1", 0, true}}, TlsSettings{}), std::runtime_error);
    EXPECT_FALSE(listener->Active());

    std::filesystem::current_path(pki->dir.path());
    EXPECT_NO_THROW(listener->Activate({{"127.0.0.1", 0, true}}, TlsSettings{}));
    std::filesystem::current_path(previous);
    ASSERT_TRUE(listener->Active());
    tlsPort = listener->BoundPorts().at(0);
    ExpectTlsServes();
}

// Like a browser that asks its user which certificate to send: the handshake stops when the
// server asks for one, and the connection ends. True when the server did ask.
bool AbortAtCertificateRequest(std::uint16_t port, int version) {
    UniqueFd fd = test::ConnectTcp("127.0.0.1", port);
    if (!fd.valid()) return false;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, version);
    SSL_CTX_set_max_proto_version(context, version);
    SSL_CTX_set_client_cert_cb(context, [](SSL*, X509**, EVP_PKEY**) { return -1; });
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd.get());
    const int result = SSL_connect(ssl);
    const bool asked = result < 0 && SSL_get_error(ssl, result) == SSL_ERROR_WANT_X509_LOOKUP;
    SSL_free(ssl);
    SSL_CTX_free(context);
    ERR_clear_error();
    return asked;
}

TEST_F(TlsListenerTest, HandshakeFaultsAreSummedPerReasonAndAClientsAbortIsNoFault) {
    ListenerLimits limits;
    limits.refusalLogInterval = std::chrono::hours(1);  // only the first line of each kind
    listener = std::make_unique<Listener>(logger, state, Echo, limits);
    Start();

    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION})
        EXPECT_TRUE(AbortAtCertificateRequest(tlsPort, version));
    EXPECT_TRUE(events.WaitFor("TLS-handtrykket vart avslutta av klienten 127.0.0.1"))
        << events.Dump();

    // One reason twice, then another: the other is written in full, not hidden in a sum.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(ConnectTls(tlsPort, *pki, {TLS1_2_VERSION, nullptr, nullptr}).handshakeDone);
    EXPECT_FALSE(
        ConnectTls(tlsPort, *pki, {TLS1_2_VERSION, pki->stranger.get(), pki->strangerKey.get()})
            .handshakeDone);
    EXPECT_TRUE(events.WaitFor("FEIL: TLS-handtrykket mislukkast: ", 2)) << events.Dump();
    ExpectTlsServes();
    const std::vector<std::string> lines = events.Lines();
    std::vector<std::string> faults;
    for (const std::string& line : lines)
        if (line.find("FEIL:") != std::string::npos) faults.push_back(line);
    ASSERT_EQ(faults.size(), 2u) << events.Dump();
    EXPECT_NE(faults[0].substr(faults[0].find("FEIL:")), faults[1].substr(faults[1].find("FEIL:")));
    EXPECT_EQ(events.Count("FEIL: TLS-handtrykket vart avslutta"), 0u);
}

// Output and exit status of a shell command.
struct CommandResult {
    int status = -1;
    std::string output;
};

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// On TLS 1.2 only ECDHE with AEAD ciphers: a suite without forward secrecy or with CBC is
// refused by the server (its handshake alert), whatever the client offers.
TEST_F(TlsListenerTest, Tls12OffersOnlyForwardSecretAeadSuites) {
    test::TempDir files;
    const std::string client = files.folder() + "client.pem";
    const std::string ca = files.folder() + "ca.pem";
    test::WriteFileBytes(client, Pem(pki->client.get()) + Pem(pki->clientKey.get()));
    test::WriteFileBytes(ca, Pem(pki->ca.get()));
    // A second server file with an RSA key, where suites with RSA key exchange exist.
    const std::string rsaFile = files.folder() + "rsa.pem";
    test::WriteFileBytes(
        rsaFile, Pem(pki->rsaServer.get()) + Pem(pki->rsaServerKey.get()) + Pem(pki->ca.get()));

    struct Case {
        bool rsa;
        const char* options;  // for openssl s_client
        bool served;
    };
    const Case cases[] = {
        {true, "-tls1_2 -cipher AES128-SHA256", false},              // RSA key exchange, CBC
        {true, "-tls1_2 -cipher AES256-GCM-SHA384", false},          // RSA key exchange
        {true, "-tls1_2 -cipher ECDHE-RSA-AES128-SHA256", false},    // CBC
        {true, "-tls1_2 -cipher ECDHE-RSA-AES256-SHA", false},       // CBC, SHA-1
        {true, "-tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256", false},  // finite-field DHE
        {true, "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", true},
        {true, "-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", true},
        {true, "-tls1_3", true},
        {false, "-tls1_2 -cipher ECDHE-ECDSA-AES128-SHA256", false},  // CBC
        {false, "-tls1_2 -cipher ECDHE-ECDSA-AES256-GCM-SHA384", true},
        {false, "-tls1_3", true},
    };
    for (const bool rsa : {true, false}) {
        TlsSettings tls;
        tls.certificateFile = rsa ? rsaFile : pki->CertificateFile();
        listener->Activate({{"127.0.0.1", 0, true}}, tls);
        const std::uint16_t port = listener->BoundPorts().at(0);
        for (const Case& c : cases) {
            if (c.rsa != rsa) continue;
            SCOPED_TRACE(std::string(rsa ? "RSA " : "EC ") + c.options);
            const CommandResult result = RunCommand(
                "timeout 30 openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " " +
                c.options + " -cert " + client + " -CAfile " + ca +
                " -verify_return_error -brief </dev/null");
            if (c.served) {
                EXPECT_EQ(result.status, 0) << result.output;
                EXPECT_NE(result.output.find("CONNECTION ESTABLISHED"), std::string::npos)
                    << result.output;
            } else {
                EXPECT_NE(result.status, 0) << result.output;
                // The server said no; the client was willing.
                EXPECT_NE(result.output.find("alert handshake failure"), std::string::npos)
                    << result.output;
            }
        }
    }
}

// One request through openssl s_client, offering the session in sessionIn (when it exists)
// and keeping the session it was given in sessionOut; true when the handshake was a
// resumption. A trusted client certificate every time.
struct ResumeResult {
    bool served = false;
    bool reused = false;
    std::string output;
};

ResumeResult RequestWithSession(std::uint16_t port, const std::string& options,
                                const std::string& client, const std::string& ca,
                                const std::string& sessionIn, const std::string& sessionOut) {
    std::string command =
        "printf 'GET /igjen HTTP/1.1\\r\\nHost: x\\r\\nConnection: close\\r\\n\\r\\n' | "
        "timeout 30 openssl s_client -ign_eof -connect 127.0.0.1:" +
        std::to_string(port) + " " + options + " -cert " + client + " -CAfile " + ca +
        " -verify_return_error -sess_out " + sessionOut;
    if (std::filesystem::exists(sessionIn)) command += " -sess_in " + sessionIn;
    const CommandResult result = RunCommand(command);
    ResumeResult resume;
    resume.output = result.output;
    resume.served = result.output.find("GET /igjen port") != std::string::npos;
    resume.reused = result.output.find("\nReused, ") != std::string::npos;
    return resume;
}

// A browser offers its last session on every new connection: TLS 1.2 session ids and
// tickets, TLS 1.3 tickets. Each is taken, for a client whose certificate verified, and
// only by the activation and certificate file that made it.
TEST_F(TlsListenerTest, SessionsResumeOnlyUnderTheCertificateFileTheyWereMadeUnder) {
    test::TempDir files;
    const std::string client = files.folder() + "client.pem";
    const std::string ca = files.folder() + "ca.pem";
    test::WriteFileBytes(client, Pem(pki->client.get()) + Pem(pki->clientKey.get()));
    test::WriteFileBytes(ca, Pem(pki->ca.get()));
    // Another server file of the same CA, as after the operator renewed mycert.pem.
    Key otherKey(EVP_EC_gen("P-256"));
    Cert other =
        MakeCertificate(otherKey.get(), "localhost", pki->ca.get(), pki->caKey.get(), false, 9);
    const std::string otherFile = files.folder() + "other.pem";
    test::WriteFileBytes(otherFile, Pem(other.get()) + Pem(otherKey.get()) + Pem(pki->ca.get()));

    const char* variants[] = {"-tls1_2", "-tls1_2 -no_ticket", "-tls1_3"};
    for (const std::string options : variants) {
        SCOPED_TRACE(options);
        const std::string session = files.folder() + "session" + std::to_string(options.size());
        Start();
        const ResumeResult first = RequestWithSession(tlsPort, options, client, ca, "", session);
        ASSERT_TRUE(first.served) << first.output << events.Dump();
        EXPECT_FALSE(first.reused);
        for (int again = 0; again < 2; ++again) {
            const ResumeResult resumed =
                RequestWithSession(tlsPort, options, client, ca, session, session);
            EXPECT_TRUE(resumed.served) << resumed.output << events.Dump();
            EXPECT_TRUE(resumed.reused) << resumed.output;
        }

        // START again with another certificate file: the old session is not taken, a full
        // handshake (with the client's certificate) follows and serves.
        TlsSettings tls;
        tls.certificateFile = otherFile;
        listener->Activate({{"127.0.0.1", 0, true}}, tls);
        tlsPort = listener->BoundPorts().at(0);
        const ResumeResult changed =
            RequestWithSession(tlsPort, options, client, ca, session, session);
        EXPECT_TRUE(changed.served) << changed.output << events.Dump();
        EXPECT_FALSE(changed.reused) << changed.output;
        listener->Deactivate();
    }
    EXPECT_EQ(events.Count("FEIL:"), 0u) << events.Dump();
}

// A client's certificate and key from a PKCS#12 file, as a phone imports it.
struct Imported {
    Key key;
    Cert cert;
    bool opened = false;
};

Imported ImportP12(const std::string& file, const std::string& password) {
    Imported imported;
    const std::string bytes = test::ReadFileBytes(file);
    BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (p12 == nullptr) return imported;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    imported.opened = PKCS12_parse(p12, password.c_str(), &key, &cert, &chain) == 1;
    imported.key.reset(key);
    imported.cert.reset(cert);
    sk_X509_pop_free(chain, X509_free);
    PKCS12_free(p12);
    ERR_clear_error();
    return imported;
}

Cert FirstCertificate(const std::string& file) {
    const std::string text = test::ReadFileBytes(file);
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    Cert cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return cert;
}

// The CA certificate of a certificate file (the last one in it).
Cert LastCertificate(const std::string& file) {
    const std::string text = test::ReadFileBytes(file);
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    Cert last;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) last.reset(cert);
    BIO_free(bio);
    ERR_clear_error();
    return last;
}

unsigned ModeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The operator's certificate tools: what they make is what the listener takes, a phone with
// its PKCS#12 file is served, and nothing the operator has is overwritten.
class CertificateToolTest : public TlsListenerTest {
protected:
    std::string File() const { return files.folder() + "mycert.pem"; }

    void StartWithMadeFiles() {
        TlsSettings tls;
        tls.certificateFile = File();
        listener->Activate({{"127.0.0.1", 0, true}}, tls);
        tlsPort = listener->BoundPorts().at(0);
    }

    // A request with the client's certificate, the server checked against the made CA.
    bool Served(X509* cert, EVP_PKEY* key, int version) {
        const Cert ca = LastCertificate(File());
        TlsConnection connection = ConnectTls(tlsPort, *pki, {version, cert, key, ca.get()});
        if (!connection.handshakeDone) return false;
        const auto reply = connection.client.Request("GET", "/telefon");
        return reply.has_value() && reply->status == 200;
    }

    test::TempDir files;
};

TEST_F(CertificateToolTest, MadeFilesLoadAndAPhoneWithItsP12IsServed) {
    const MadeCertificates made = MakeCertificates(File(), {"localhost", "127.0.0.1"}, false);
    EXPECT_TRUE(made.newAuthority);
    EXPECT_EQ(made.caKeyFile, files.folder() + "mycert-ca-key.pem");
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_EQ(ModeOf(made.caKeyFile), 0600u);
    // One key in the certificate file (the server's); the CA's only in its own file.
    const std::string text = test::ReadFileBytes(File());
    std::size_t keys = 0;
    for (std::size_t at = 0;
         (at = text.find("-----BEGIN PRIVATE KEY-----", at)) != std::string::npos; ++at)
        ++keys;
    EXPECT_EQ(keys, 1u);
    const std::string caKey = test::ReadFileBytes(made.caKeyFile);
    ASSERT_TRUE(caKey.starts_with("-----BEGIN PRIVATE KEY-----\n"));
    // The private scalar (the first bytes of every P-256 key are alike).
    EXPECT_EQ(text.find(caKey.substr(28 + 60, 24)), std::string::npos);

    const ClientCertificate phone =
        MakeClientCertificate(File(), "Kari sin telefon", files.folder(), false);
    EXPECT_EQ(phone.file, files.folder() + "Kari_sin_telefon.p12");
    EXPECT_EQ(ModeOf(phone.file), 0600u);
    EXPECT_GE(phone.password.size(), 16u);
    EXPECT_FALSE(ImportP12(phone.file, "feil").opened);
    const Imported imported = ImportP12(phone.file, phone.password);
    ASSERT_TRUE(imported.opened);

    StartWithMadeFiles();
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        SCOPED_TRACE(version);
        EXPECT_TRUE(Served(imported.cert.get(), imported.key.get(), version)) << events.Dump();
        // A certificate from another CA, and none at all, are refused.
        EXPECT_FALSE(Served(pki->client.get(), pki->clientKey.get(), version));
        EXPECT_FALSE(Served(nullptr, nullptr, version));
    }
    // The server's certificate names what was asked for.
    const Cert server = FirstCertificate(File());
    EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_host(server.get(), "example.org", 0, 0, nullptr), 0);
}

TEST_F(CertificateToolTest, NothingIsOverwrittenWithoutForceAndForceKeepsTheCa) {
    MakeCertificates(File(), {"localhost"}, false);
    const ClientCertificate phone = MakeClientCertificate(File(), "kari", files.folder(), false);
    const std::string before = test::ReadFileBytes(File());
    const std::string p12 = test::ReadFileBytes(phone.file);

    EXPECT_THROW(MakeCertificates(File(), {"localhost"}, false), std::runtime_error);
    EXPECT_THROW(MakeClientCertificate(File(), "kari", files.folder(), false), std::runtime_error);
    EXPECT_EQ(test::ReadFileBytes(File()), before);
    EXPECT_EQ(test::ReadFileBytes(phone.file), p12);
    // A name that is neither a host name nor an address never reaches the certificate.
    EXPECT_THROW(MakeCertificates(files.folder() + "annan.pem", {"a,DNS:evil"}, false),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(files.folder() + "annan.pem"));

    // Renewed with --force: the old file is kept, the CA signs on, the phone is still served.
    const MadeCertificates renewed = MakeCertificates(File(), {"localhost"}, true);
    EXPECT_FALSE(renewed.newAuthority);
    ASSERT_FALSE(renewed.keptOldFile.empty());
    EXPECT_TRUE(renewed.keptOldFile.starts_with(File() + ".old-")) << renewed.keptOldFile;
    EXPECT_EQ(test::ReadFileBytes(renewed.keptOldFile), before);
    EXPECT_NE(test::ReadFileBytes(File()), before);
    const Imported imported = ImportP12(phone.file, phone.password);
    ASSERT_TRUE(imported.opened);
    StartWithMadeFiles();
    EXPECT_TRUE(Served(imported.cert.get(), imported.key.get(), TLS1_3_VERSION)) << events.Dump();

    // Without the CA's key a new CA is made: the old phone certificate no longer admits.
    fs::remove(renewed.caKeyFile);
    const MadeCertificates fresh = MakeCertificates(File(), {"localhost"}, true);
    EXPECT_TRUE(fresh.newAuthority);
    StartWithMadeFiles();
    EXPECT_FALSE(Served(imported.cert.get(), imported.key.get(), TLS1_2_VERSION));
}

// Bad certificate files through the START path: the operator reads what is wrong.
class TlsCertificateFileTest : public test::SettingsStoreFixture {
protected:
    static void SetUpTestSuite() { pki = new Pki(); }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    void SetUp() override {
        store->OpenSettings(IniPath());
        store->PutSettingBool("Doc_HTTP_Server_ENABLED", true);
        store->PutSetting("Doc_HTTP_Server_IP", "127.0.0.1");
        store->PutSettingBool("Doc_HTTP_UseSSL", true);
        store->PutSetting("Doc_HTTP_Server_IP_SSL", "127.0.0.1");
        store->PutSettingInt("Doc_HTTP_Server_PORT_SSL", 1);  // replaced by a free port below
        Log::Options options;
        options.flushInterval = std::chrono::milliseconds(0);
        options.logFolder = [this] { return dir.folder(); };
        log = std::make_unique<Log>(options);
        tls.certificateFile = CertificateFile();
        activation =
            std::make_unique<ListenerActivation>(listener, logger, state, *store, *log, tls);
    }

    std::string CertificateFile() const { return dir.folder() + "mycert.pem"; }

    // Runs START; its lines go to StartLines().
    bool Start() {
        m_mark = events.Lines().size();
        return activation->StartListener();
    }
    // The lines of the last START, without their stamps.
    std::vector<std::string> StartLines() const {
        std::vector<std::string> lines;
        const std::vector<std::string> all = events.Lines();
        for (std::size_t i = m_mark; i < all.size(); ++i)
            lines.push_back(all[i].substr(all[i].find(" (0) ")));
        return lines;
    }

    std::size_t m_mark = 0;

    static Pki* pki;
    test::RecordingEvents events;
    ServerLogger logger{events, ProcessLogSink()};
    ServerState state;
    Listener listener{logger, state, Echo};
    std::unique_ptr<Log> log;
    TlsSettings tls;
    std::unique_ptr<ListenerActivation> activation;
};

Pki* TlsCertificateFileTest::pki = nullptr;

TEST_F(TlsCertificateFileTest, EachBadFileIsNamedInAClearLine) {
    const std::string file = CertificateFile();
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string line;
    };
    const Pki& p = *pki;
    const std::vector<Case> cases = {
        {"missing file", [] {}, "TLS-fila " + file + " finst ikkje"},
        {"folder in place of the file", [&] { fs::create_directory(file); },
         "TLS-fila " + file + " er ei mappe, ikkje ei fil"},
        {"no PEM at all", [&] { test::WriteFileBytes(file, "ikkje eit sertifikat\n"); },
         "TLS-fila " + file + " inneheld ikkje noko sertifikat i PEM-form"},
        {"a key without certificate", [&] { test::WriteFileBytes(file, Pem(p.serverKey.get())); },
         "TLS-fila " + file + " inneheld ikkje noko sertifikat i PEM-form"},
        {"certificate without key",
         [&] { test::WriteFileBytes(file, Pem(p.server.get()) + Pem(p.ca.get())); },
         "TLS-fila " + file + " inneheld sertifikat, men ingen privat nøkkel"},
        {"key of another certificate",
         [&] {
             test::WriteFileBytes(file,
                                  Pem(p.server.get()) + Pem(p.clientKey.get()) + Pem(p.ca.get()));
         },
         "Den private nøkkelen i TLS-fila " + file +
             " høyrer ikkje til sertifikatet (det første sertifikatet i fila)"},
        {"key under a pass phrase",
         [&] {
             test::WriteFileBytes(file, Pem(p.server.get()) +
                                            EncryptedPem(p.serverKey.get(), "hemmeleg") +
                                            Pem(p.ca.get()));
         },
         "Den private nøkkelen i TLS-fila " + file +
             " kan ikkje lesast (skadd, eller kryptert med passord)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        c.make();
        EXPECT_FALSE(Start());
        const std::vector<std::string> lines = StartLines();
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[2], " (0) Startar dokumenttenaren...");
        EXPECT_EQ(lines[3], " (0) Zodizudaravaren er klar til forespurnader.");
        EXPECT_EQ(lines[4], " (0) FEIL: " + c.line);
        EXPECT_FALSE(listener.Active());
    }
}

TEST_F(TlsCertificateFileTest, AFileWithoutAnyCaWarnsThatNoClientCanBeAccepted) {
    const std::string warning = " (0) \xC3\x85TVARING: TLS-fila " + CertificateFile() +
                                " inneheld ikkje noko CA-sertifikat, s\xC3\xA5 tenaren kan ikkje "
                                "godta noko klientsertifikat: alle TLS-klientar blir avviste";
    // The server's own certificate and key only.
    test::WriteFileBytes(CertificateFile(), Pem(pki->server.get()) + Pem(pki->serverKey.get()));
    const int port = test::FreeLoopbackPort();
    store->PutSettingInt("Doc_HTTP_Server_PORT_SSL", port);
    ASSERT_TRUE(Start());
    std::vector<std::string> lines = StartLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], " (0) Startar dokumenttenaren...");
    EXPECT_EQ(lines[3], warning);
    EXPECT_EQ(lines[4], " (0) Zodizudaravaren er klar til forespurnader.");
    // And so it is: a client with a certificate from the CA is refused.
    TlsConnection refused = ConnectTls(static_cast<std::uint16_t>(port), *pki,
                                       {TLS1_2_VERSION, pki->client.get(), pki->clientKey.get()});
    EXPECT_FALSE(refused.handshakeDone);

    // With the CA in the file: no warning, and the client is served.
    test::WriteFileBytes(CertificateFile(),
                         Pem(pki->server.get()) + Pem(pki->serverKey.get()) + Pem(pki->ca.get()));
    ASSERT_TRUE(Start());
    lines = StartLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 0) << events.Dump();
    TlsConnection served = ConnectTls(static_cast<std::uint16_t>(port), *pki,
                                      {TLS1_2_VERSION, pki->client.get(), pki->clientKey.get()});
    EXPECT_TRUE(served.handshakeDone) << served.error;
}

}  // namespace
}  // namespace tavlesrv
