/*
 * Tests how ListenerActivation::StartListener turns the stored settings into actions on a real
 * Listener: starting, restarting, stopping, adding a TLS binding and failing. Each case checks the
 * recorded lines and button states, the bound ports, and whether the Log writes to file. Each test
 * writes its settings before calling StartListener, which reads them again on every call, so
 * changing a setting between two calls changes what the second call does.
 */
#include "server/ListenerActivation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/LogHook.h"
#include "base/Log.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/settings/SettingsStoreFixture.h"

namespace tavlesrv {
namespace {

using Lines = std::vector<std::string>;

// The three lines of a start with only the plain binding. Port 0 is shown because no port setting
// is written, and the system picks the real port.
const Lines kStartLines = {" (0) Legg til binding til IP-adresse 127.0.0.1, port 0",
                           " (0) Startar dokumenttenaren...",
                           " (0) Zodizudaravaren er klar til forespurnader."};

class ListenerActivationTest : public test::SettingsStoreFixture {
protected:
    // Only the address is set here. Enabling, ports and the TLS switch are left to each test, so a
    // test that writes nothing gets the defaults.
    void SetUp() override {
        store->OpenSettings(IniPath());
        store->PutSetting("Doc_HTTP_Server_IP", "127.0.0.1");
        Log::Options options;
        options.flushInterval = std::chrono::milliseconds(0);
        // Log files go to the fixture's temporary folder, so turning the file log on writes
        // nothing outside the test.
        options.logFolder = [this] { return dir.folder(); };
        log = std::make_unique<Log>(options);
        tls.certificateFile = dir.folder() + "mycert.pem";  // never made: TLS must fail
        activation =
            std::make_unique<ListenerActivation>(listener, logger, state, *store, *log, tls);
    }

    void Enable(bool on) { store->PutSettingBool("Doc_HTTP_Server_ENABLED", on); }

    test::RecordingEvents events;
    ServerLogger logger{events, ProcessLogSink()};
    ServerState state;
    // The handler is never reached, because no test here sends a request.
    Listener listener{logger, state, [](const HttpRequest&) { return HttpResponse(); }};
    std::unique_ptr<Log> log;
    TlsSettings tls;
    std::unique_ptr<ListenerActivation> activation;
};

// The enable setting is never written, yet the call still succeeds, writes no line and reports one
// state, false, for the buttons.
TEST_F(ListenerActivationTest, DisabledAndStoppedWritesNothingAndSetsTheButtons) {
    EXPECT_TRUE(activation->StartListener());
    EXPECT_TRUE(events.Lines().empty());
    EXPECT_EQ(events.States(), std::vector<bool>{false});
    EXPECT_FALSE(log->LogToFile());
}

TEST_F(ListenerActivationTest, EnabledStartsOnAFreePortAndTurnsTheLogOn) {
    Enable(true);
    EXPECT_TRUE(activation->StartListener());
    EXPECT_EQ(events.Lines(), kStartLines);
    EXPECT_TRUE(listener.Active());
    // Port 0 asked the system for a free port, so any bound port above zero shows the binding took
    // place.
    EXPECT_GT(listener.BoundPorts().at(0), 0);
    EXPECT_EQ(events.States(), std::vector<bool>{true});
    EXPECT_TRUE(log->LogToFile());
}

// The second call logs the two stop lines and then the three start lines again, so a running
// listener is stopped and started again rather than left alone.
TEST_F(ListenerActivationTest, EveryActivationWithTheSettingOnIsARestart) {
    Enable(true);
    activation->StartListener();
    events.Clear();
    activation->StartListener();
    Lines expected = {" (0) Stoggar dokumenttenaren",
                      " (0) Zodizudaravaren er ikkje lengre aktiv."};
    expected.insert(expected.end(), kStartLines.begin(), kStartLines.end());
    EXPECT_EQ(events.Lines(), expected);
    EXPECT_TRUE(listener.Active());
}

TEST_F(ListenerActivationTest, DisablingARunningListenerStopsIt) {
    Enable(true);
    activation->StartListener();
    events.Clear();
    Enable(false);
    activation->StartListener();
    // Turning the setting off on a running listener logs only the stopped notice, not the
    // restart's stop lines.
    EXPECT_EQ(events.Lines(), Lines{" (0) Zodizudaravaren er ikkje aktiv (STOGGA)."});
    EXPECT_FALSE(listener.Active());
    EXPECT_EQ(events.States(), std::vector<bool>{false});
}

// UseSSL alone adds no TLS binding. With no TLS port written, the missing certificate is never
// read and the call succeeds with one bound port.
TEST_F(ListenerActivationTest, TlsWithoutAPortMakesOnlyThePlainBinding) {
    Enable(true);
    store->PutSettingBool("Doc_HTTP_UseSSL", true);
    EXPECT_TRUE(activation->StartListener());
    EXPECT_EQ(events.Lines(), kStartLines);
    EXPECT_EQ(listener.BoundPorts().size(), 1u);
}

TEST_F(ListenerActivationTest, ATlsFileThatCannotBeReadFailsTheActivation) {
    Enable(true);
    store->PutSettingBool("Doc_HTTP_UseSSL", true);
    store->PutSetting("Doc_HTTP_Server_IP_SSL", "127.0.0.1");
    store->PutSettingInt("Doc_HTTP_Server_PORT_SSL", 1);  // never bound: the file fails first
    EXPECT_FALSE(activation->StartListener());
    const Lines lines = events.Lines();
    // Five lines are recorded. The TLS binding is logged second and the ready line fourth, before
    // the certificate fails, so the error comes last and is counted once among the errors.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], " (0) Legg til binding til IP-adresse 127.0.0.1, port 1");
    EXPECT_EQ(lines[3], " (0) Zodizudaravaren er klar til forespurnader.");
    EXPECT_TRUE(lines[4].starts_with(" (0) FEIL: ")) << lines[4];
    EXPECT_EQ(events.Errors().size(), 1u);
    EXPECT_TRUE(events.States().empty());  // the buttons keep their states
    EXPECT_FALSE(listener.Active());
}

// Another socket holds a loopback port chosen by the system, and getsockname reads its number. The
// listener is then told to bind that same port, so binding fails and the error names the port.
TEST_F(ListenerActivationTest, APortInUseFailsTheActivation) {
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length);
    Enable(true);
    store->PutSettingInt("Doc_HTTP_Server_PORT", ntohs(address.sin_port));
    EXPECT_FALSE(activation->StartListener());
    EXPECT_FALSE(listener.Active());
    ASSERT_EQ(events.Errors().size(), 1u);
    EXPECT_NE(events.Errors()[0].find(std::to_string(ntohs(address.sin_port))), std::string::npos);
    ::close(blocker);
}

TEST_F(ListenerActivationTest, ServeFilesFollowsTheSetting) {
    Enable(true);
    store->PutSettingBool("Doc_HTTP_Server_serve_files", true);
    activation->StartListener();
    // ServeFiles is set from the current setting on each call, so the second call turns it off
    // again.
    EXPECT_TRUE(state.ServeFiles.load());
    store->PutSettingBool("Doc_HTTP_Server_serve_files", false);
    activation->StartListener();
    EXPECT_FALSE(state.ServeFiles.load());
}

}  // namespace
}  // namespace tavlesrv
