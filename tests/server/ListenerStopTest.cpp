// Stopping the listener while a request waits on the database: the stop cancels the call
// instead of waiting for the database.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>

#include "base/LogHook.h"
#include "server/DatabasePages.h"
#include "server/Dispatcher.h"
#include "server/Listener.h"
#include "settings/FolderRegistry.h"
#include "tests/server/DatabaseFixture.h"
#include "tests/server/HttpTestClient.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;

// Builds the whole page stack over a test database: settings pointing at the server, database
// pages and routes, a dispatcher, and a listener whose handler forwards to it. Members are
// destroyed in reverse order, so the listener goes before the dispatcher its handler calls.
class ListenerStopTest : public test::DatabaseFixture {
protected:
    void SetUp() override {
        test::DatabaseFixture::SetUp();
        // A skipped fixture or a failed base set-up leaves nothing to build.
        if (IsSkipped() || HasFatalFailure()) return;
        // The document table as the demo's schema has it.
        std::ifstream schemaFile(TAVLESRV_SOURCE_DIR "/demo/schema.sql");
        const std::string schema((std::istreambuf_iterator<char>(schemaFile)),
                                 std::istreambuf_iterator<char>());
        // Only the document table's statement is run: the text from its CREATE TABLE up to, but
        // not including, the next semicolon.
        const auto start = schema.find("CREATE TABLE IF NOT EXISTS document (");
        ASSERT_NE(start, std::string::npos);
        Run(schema.substr(start, schema.find(';', start) - start));
        // The environment answers no name, so the settings come only from the ini file written
        // below.
        environment =
            std::make_unique<Environment>([](const std::string&) { return std::nullopt; });
        SettingsContext context;
        context.environment = environment.get();
        store = std::make_unique<SettingsStore>(std::move(context));
        store->OpenSettings(dir.folder() + "solbrekk.ini");
        // The database settings point at the fixture's server, so the list pages query the test
        // database.
        store->WriteString("FIRMA_SQL", "Servername", ServerAddress());
        store->WriteString("FIRMA_SQL", "Database", DatabaseName());
        store->WriteString("FIRMA_SQL", "Username", User());
        store->WriteString("FIRMA_SQL", "Password", Password());
        fs::create_directories(dir.path() / "data");
        roots = {dir.folder() + "data/", dir.folder() + "www/"};
        pages = std::make_unique<DatabasePages>(DatabasePages{logger, *store, roots});
        folders = std::make_unique<FolderRegistry>(*store, *environment, nullptr);
        stylesheet = std::make_unique<Stylesheet>(roots, *folders);
        dispatcher = std::make_unique<Dispatcher>(logger, state, *store, roots, *stylesheet,
                                                  MakeDatabaseRoutes(*pages));
        listener = std::make_unique<Listener>(logger, state, [this](const HttpRequest& request) {
            return dispatcher->HandleRequest(request);
        });
    }

    test::TempDir dir;
    test::RecordingEvents events;
    ServerLogger logger{events, ProcessLogSink()};
    ServerState state;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<SettingsStore> store;
    PageRoots roots;
    std::unique_ptr<DatabasePages> pages;
    std::unique_ptr<FolderRegistry> folders;
    std::unique_ptr<Stylesheet> stylesheet;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<Listener> listener;
};

TEST_F(ListenerStopTest, AStopEndsARequestBlockedInTheDatabaseAtOnce) {
    // Another session holds the table, so the list's query waits for the lock.
    MySqlConnection locker = Connect();
    // The WRITE lock held by another session makes the document list's query wait instead of
    // returning.
    locker.Execute("LOCK TABLES document WRITE");
    listener->Activate({{"127.0.0.1", 0}}, TlsSettings{});
    test::HttpClient client =
        test::HttpClient::Connect("127.0.0.1", listener->BoundPorts().at(0));
    ASSERT_TRUE(client.Send(test::HttpClient::Format("GET", "/documentlist?days=30")));
    const std::string waiting =
        "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE DB = '" +
        DatabaseName() + "' AND STATE LIKE 'Waiting for table%'";
    // Polls the server's process list until a session in the test database is waiting for a table
    // lock, so the stop below happens while the query is blocked.
    ASSERT_TRUE(test::WaitUntil([&] {
        MySqlResult result = Select(waiting);
        return result.Next() && result.Integer("n") > 0;
    })) << events.Dump();

    const auto started = std::chrono::steady_clock::now();
    listener->Deactivate();
    const auto took = std::chrono::steady_clock::now() - started;
    // Generous: a stop that waited for the database's read time-out would take a minute.
    EXPECT_LT(took, std::chrono::seconds(10));
    std::cout << "stop took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    // The lock is still held: the request ended on its cancelled call, with its error line,
    // and its database connection was closed.
    EXPECT_EQ(events.Count("(1) FEIL: Lost connection"), 1u) << events.Dump();
    EXPECT_EQ(events.Count("(0) MySQL-tenaren " + ServerAddress() + " er fråkopla"), 1u);
    EXPECT_TRUE(client.WaitForClose());
    // The table is unlocked only after the checks, so the request cannot have ended because the
    // lock was released.
    locker.Execute("UNLOCK TABLES");
    // START again works as before.
    listener->Activate({{"127.0.0.1", 0}}, TlsSettings{});
    // The new activation binds a new system-chosen port, so the client reads it again from
    // BoundPorts.
    test::HttpClient again = test::HttpClient::Connect("127.0.0.1", listener->BoundPorts().at(0));
    const auto reply = again.Request("GET", "/documentlist?days=30");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200) << events.Dump();
}

// A database server that takes the connection and never says a word.
TEST_F(ListenerStopTest, AStopEndsARequestWaitingForASilentDatabaseServer) {
    // This socket listens with a backlog of 8 but never accepts or writes. Connects to it can
    // complete, yet the database client never hears anything back.
    UniqueFd silent(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent.get(), 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(silent.get(), reinterpret_cast<sockaddr*>(&address), &length);
    // Pointing the server setting at that port sends the next database connection to the silent
    // socket.
    store->WriteString("FIRMA_SQL", "Servername",
                       "127.0.0.1:" + std::to_string(ntohs(address.sin_port)));

    listener->Activate({{"127.0.0.1", 0}}, TlsSettings{});
    test::HttpClient client =
        test::HttpClient::Connect("127.0.0.1", listener->BoundPorts().at(0));
    ASSERT_TRUE(client.Send(test::HttpClient::Format("GET", "/contactlist")));
    // Waiting for the GET command line in the log makes sure the request is being handled before
    // the stop begins.
    ASSERT_TRUE(events.WaitFor("Kommando: GET"));
    // The request is in its connect now (or about to be): a stop ends it either way.
    const auto started = std::chrono::steady_clock::now();
    listener->Deactivate();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(8)) << "a stop waited for the connect time-out";
    std::cout << "stop took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    // The request must end on the failed-connect line rather than be left running.
    EXPECT_TRUE(events.WaitFor("Greier ikkje å kople til")) << events.Dump();
    EXPECT_TRUE(client.WaitForClose());
}

}  // namespace
}  // namespace tavlesrv
