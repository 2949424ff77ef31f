/*
 * Runs the whole server through WholeServerFixture over a contact table, sends hostile requests
 * over HTTP, and inspects the written log file and the recorded events. One test checks that CR,
 * LF and escape bytes in a posted field are escaped inside one parameter line, and that passwords
 * and codes never appear in the log. The other checks that repeated wrong logins from one loopback
 * address slow only that address, with one event each for the limit and the wait.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/Environment.h"
#include "base/Log.h"
#include "base/LogHook.h"
#include "base/TextCodec.h"
#include "server/DocumentServer.h"
#include "tests/server/WholeServerFixture.h"
#include "tests/server/HttpTestClient.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::HttpClient;

// What a hostile request leaves in the log of the whole server.
class RequestLogTest : public test::WholeServerFixture {
protected:
    void SetUp() override {
        test::WholeServerFixture::SetUp();
        // When the base fixture skipped or failed fatally, nothing more is set up, so no
        // statements run and no server is started.
        if (IsSkipped() || HasFatalFailure()) return;
        OpenSettings();
        // The table must exist before StartServer, since /contactlist reads contact rows.
        Run("CREATE TABLE contact (id INT AUTO_INCREMENT PRIMARY KEY, rwx_all INT, realname "
            "VARCHAR(80), email VARCHAR(80), mobilephone VARCHAR(20), internalphone VARCHAR(20), "
            "homephone VARCHAR(20))");
        StartServer();
    }

    // A client whose connection comes from the given loopback address.
    HttpClient ConnectFrom(const std::string& source) {
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &address.sin_addr);
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return HttpClient(nullptr);
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        // The same sockaddr is reused: the address is switched to the server's, and the port is
        // set only now, so the earlier bind used port zero.
        address.sin_port = htons(port);
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return HttpClient(nullptr);
        return HttpClient(std::make_unique<test::SocketTransport>(std::move(fd)));
    }
};

TEST_F(RequestLogTest, AForgedLineInAFormFieldStaysInsideItsOwnLine) {
    HttpClient client = HttpClient::Connect("127.0.0.1", port);
    // The form body carries an encoded CRLF, a fake request line and an ESC byte; the query
    // carries pwd, which must be masked.
    const auto reply = client.Request(
        "POST", "/contactlist?pwd=kode1", {"Content-Type: application/x-www-form-urlencoded"},
        "text=x%0D%0A%20(1)%20Kommando:%20GET%20Dokument:/admin%20fr%C3%A5%2010.0.0.99%1B[2J"
        "&password=hemmeleg");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200);

    // Every line of the file that starts as a request's first line is the one real request.
    const std::regex commandLine(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d  \(\d+\) Kommando:.*)");
    std::vector<std::string> commands;
    bool parameters = false;
    for (const std::string& line : LogFileLines()) {
        if (std::regex_match(line, commandLine)) commands.push_back(line.substr(20));
        // The forged text shows up escaped as \r\n and \x1b within the single text= line, so it
        // starts no line of its own.
        if (line == "text=x\\r\\n (1) Kommando: GET Dokument:/admin frå 10.0.0.99\\x1b[2J")
            parameters = true;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_EQ(line.find("hemmeleg"), std::string::npos) << line;
        EXPECT_EQ(line.find("kode1"), std::string::npos) << line;
    }
    // The only real command line shows the query code as pwd=***.
    EXPECT_EQ(commands, std::vector<std::string>{
                            " (1) Kommando: POST Dokument:/contactlist?pwd=*** frå 127.0.0.1"});
    EXPECT_TRUE(parameters);
}

// Ten wrong logins from one address: its next try waits and one line says so; another
// address is served as before.
TEST_F(RequestLogTest, WrongLoginsSlowOnlyTheirOwnAddress) {
    HttpClient guesser = HttpClient::Connect("127.0.0.1", port);
    // Eleven wrong passwords on one connection: each still gets status 200, and the eleventh is
    // the one that waits.
    for (int i = 0; i < 11; ++i) {
        const auto reply = guesser.Request(
            "GET", "/contactlist?user=" + User() + "&password=feil" + std::to_string(i));
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ(reply->status, 200);
    }
    HttpClient other = ConnectFrom("127.0.0.2");
    ASSERT_TRUE(other.Connected());
    const auto reply = other.Request("GET", "/contactlist?user=" + User() + "&password=feil");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200);

    // The limit message is logged once for the guessing address, not once per further attempt.
    EXPECT_EQ(events.Count("FEIL: 127.0.0.1 har prøvd feil innlogging eller kode 10 gonger på "
                           "eitt minutt; vidare forsøk blir spreidde ut, med dobbelt så lang "
                           "venting for kvart"),
              1u)
        << events.Dump();
    // The eleventh waited on a timer, and said so.
    EXPECT_EQ(events.Count("FEIL: forsøk frå 127.0.0.1 ventar 1000 ms"), 1u);
    // No event names the second address, so its request was neither counted against the first nor
    // delayed.
    EXPECT_EQ(events.Count("FEIL: 127.0.0.2"), 0u);
}

}  // namespace
}  // namespace tavlesrv
