// The whole server with the database slow, stalled or failing: the routes without a database
// go on, one address cannot take every worker, a request that waits too long ends with 500,
// a connection lost mid-result is an error, and a big document costs no more than a piece.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/DocumentServer.h"
#include "tests/server/HttpTestClient.h"
#include "tests/server/WholeServerFixture.h"
#include "tests/support/WaitUntil.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::HttpClient;
using test::HttpReply;

class FairServingTest : public test::WholeServerFixture {
protected:
    void SetUp() override {
        test::WholeServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        LoadDemoSchema();
        OpenSettings();
        store->PutSettingBool("Doc_HTTP_Server_serve_files", true);
        store->UpdateFile();
        test::WriteFileBytes(dir.folder() + "www/side.txt", "statisk side\n");
        Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_name, subject) "
            "VALUES (1, 5, NOW(), 1, 'a.txt', 'Eitt dokument')");
        Run("INSERT INTO contact (id, rwx_all, realname) VALUES (1, 5, 'Kari')");
    }

    void TearDown() override {
        server.reset();
        test::WholeServerFixture::TearDown();
    }

    void Start(ListenerLimits limits) {
        DocumentServer::Options options;
        options.limits = limits;
        StartServer(options);
    }

    static ListenerLimits SmallPool() {
        ListenerLimits limits;
        limits.workers = 2;
        limits.workersPerAddress = 2;
        limits.queuePerAddress = 2;
        return limits;
    }

    // A request sent on its own connection from the address; the answer read later.
    struct Pending {
        HttpClient client;
        std::optional<HttpReply> Answer() {
            return client.Connected() ? client.Read() : std::nullopt;
        }
    };
    Pending Send(const std::string& target, const std::string& from = "127.0.0.1") {
        Pending pending{HttpClient::Connect("127.0.0.1", port, from)};
        EXPECT_TRUE(pending.client.Connected()) << from;
        EXPECT_TRUE(pending.client.Send(HttpClient::Format("GET", target))) << target;
        return pending;
    }
    std::optional<HttpReply> Get(const std::string& target, const std::string& from) {
        return Send(target, from).Answer();
    }

    // Sessions of this test's database waiting for the table lock.
    std::int64_t WaitingForLock() {
        MySqlResult result =
            Select("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE DB = '" +
                   DatabaseName() + "' AND STATE LIKE 'Waiting for table%'");
        return result.Next() ? result.Integer("n") : 0;
    }

    // The routes that need no database, asked from a second address.
    void ExpectFileRoutesServed() {
        for (const std::string target : {"/side.txt", "/", "/netbar.png", "/tavlesrv.css"}) {
            const auto reply = Get(target, "127.0.0.2");
            ASSERT_TRUE(reply.has_value()) << target;
            EXPECT_EQ(reply->status, 200) << target;
        }
        const auto file = Get("/side.txt", "127.0.0.2");
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->body, "statisk side\n");
    }
};

// The test database's server process, paused for the guard's life and always resumed.
class PausedDatabase {
public:
    explicit PausedDatabase(pid_t pid) : m_pid(pid) { m_paused = ::kill(pid, SIGSTOP) == 0; }
    ~PausedDatabase() { Resume(); }
    void Resume() {
        if (m_paused) ::kill(m_pid, SIGCONT);
        m_paused = false;
    }
    bool Paused() const { return m_paused; }

private:
    pid_t m_pid;
    bool m_paused = false;
};

std::optional<pid_t> DatabaseServerPid(const std::string& socket) {
    if (socket.empty()) return std::nullopt;
    std::ifstream file(fs::path(socket).parent_path() / "mariadbd.pid");
    pid_t pid = 0;
    if (!(file >> pid) || pid <= 0) return std::nullopt;
    return pid;
}

TEST_F(FairServingTest, FileRoutesAreServedWhileEveryDatabaseWorkerIsBlocked) {
    Start(SmallPool());
    MySqlConnection locker = Connect();
    locker.Execute("LOCK TABLES document WRITE");
    std::vector<Pending> lists;
    for (int i = 0; i < 3; ++i) lists.push_back(Send("/documentlist?days=30"));
    ASSERT_TRUE(test::WaitUntil([&] { return WaitingForLock() == 2; })) << events.Dump();

    // Both workers wait for the lock and a third request waits for them.
    ExpectFileRoutesServed();

    locker.Execute("UNLOCK TABLES");
    for (Pending& list : lists) {
        const auto reply = list.Answer();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200) << events.Dump();
        EXPECT_NE(reply->body.find("Eitt dokument"), std::string::npos);
    }
}

TEST_F(FairServingTest, ASecondAddressIsServedWhileTheFirstHasMoreThanItsShare) {
    ListenerLimits limits;
    limits.workers = 4;
    limits.workersPerAddress = 2;
    limits.queuePerAddress = 2;
    Start(limits);
    MySqlConnection locker = Connect();
    locker.Execute("LOCK TABLES document WRITE");
    // Two of the first address's lists hold its share of workers, two more wait their turn.
    std::vector<Pending> lists;
    for (int i = 0; i < 4; ++i) lists.push_back(Send("/documentlist?days=30"));
    ASSERT_TRUE(test::WaitUntil([&] { return WaitingForLock() == 2; })) << events.Dump();
    // Its next one finds its queue full.
    const auto refused = Get("/documentlist?days=30", "127.0.0.1");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(events.WaitFor("FEIL: for mange førespurnader ventar frå 127.0.0.1 (2)"));

    // A second address's database request is taken before the first address's waiting ones.
    const auto contacts = Get("/contactlist", "127.0.0.2");
    ASSERT_TRUE(contacts.has_value());
    EXPECT_EQ(contacts->status, 200);
    EXPECT_NE(contacts->body.find("Kari"), std::string::npos);
    EXPECT_EQ(WaitingForLock(), 2);

    locker.Execute("UNLOCK TABLES");
    for (Pending& list : lists) {
        const auto reply = list.Answer();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200);
    }
}

TEST_F(FairServingTest, ADatabaseRequestPastItsDeadlineIs500) {
    ListenerLimits limits = SmallPool();
    limits.databaseDeadline = std::chrono::milliseconds(300);
    Start(limits);
    MySqlConnection locker = Connect();
    locker.Execute("LOCK TABLES document WRITE");
    const auto reply = Get("/documentlist?days=30", "127.0.0.1");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 500);
    EXPECT_EQ(reply->body, "Databasen svara ikkje innan fristen");
    EXPECT_TRUE(
        events.WaitFor("FEIL: databasen svara ikkje innan fristen på 300 ms; "
                       "førespurnaden frå 127.0.0.1 fekk 500"));
    // The request's session was shut down; the lock holder's is untouched, and the next
    // request is served once the lock is gone.
    locker.Execute("UNLOCK TABLES");
    const auto again = Get("/documentlist?days=30", "127.0.0.1");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->status, 200);
}

TEST_F(FairServingTest, APausedDatabaseServerDelaysOnlyTheDatabaseRoutes) {
    const auto pid = DatabaseServerPid(Socket());
    if (!pid) GTEST_SKIP() << "the test database's process is not known (TAVLESRV_DB_SOCKET)";
    ListenerLimits limits = SmallPool();
    limits.databaseDeadline = std::chrono::milliseconds(500);
    Start(limits);
    std::optional<HttpReply> list;
    {
        PausedDatabase paused(*pid);
        ASSERT_TRUE(paused.Paused());
        Pending pending = Send("/contactlist");
        ASSERT_TRUE(events.WaitFor("Kommando: GET Dokument:/contactlist"));
        ExpectFileRoutesServed();
        list = pending.Answer();
    }
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->status, 500);
    EXPECT_TRUE(events.WaitFor("FEIL: databasen svara ikkje innan fristen"));
}

// A list whose database connection is killed while its rows are read: an error, never a
// shorter or empty list.
TEST_F(FairServingTest, AConnectionKilledMidResultIsAnErrorNeverAShortList) {
    constexpr int kRows = 40000;
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_name, subject) "
        "SELECT seq + 1, 5, NOW(), 1, CONCAT('d', seq, '.txt'), CONCAT('Emne ', seq, ' ', "
        "REPEAT('x', 200)) FROM seq_1_to_" +
        std::to_string(kRows));
    Start(SmallPool());
    const std::string whole = std::to_string(kRows + 1) + " av " + std::to_string(kRows + 1);
    int errors = 0;
    for (int round = 0; round < 6; ++round) {
        events.Clear();
        Pending pending = Send("/documentlist?days=30");
        // The request's own session, once it runs its statement.
        std::int64_t id = 0;
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                MySqlResult found = Select(
                    "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + DatabaseName() +
                    "' AND INFO LIKE 'SELECT id, rwx_all%' AND ID <> "
                    "CONNECTION_ID()");
                if (found.Next()) id = found.Integer("ID");
                return id != 0 || events.Count("SQL: ferdig") > 0;
            },
            test::kDeadline, std::chrono::milliseconds(1)));
        if (id != 0) {
            try {
                Run("KILL " + std::to_string(id));
            } catch (const MySqlError&) {
                // Finished between the look and the kill.
            }
        }
        const auto reply = pending.Answer();
        ASSERT_TRUE(reply.has_value());
        if (reply->status == 200) {
            // Only a list that was read whole.
            EXPECT_TRUE(events.WaitFor(whole)) << events.Dump();
            EXPECT_EQ(events.Count("Fann ingen dokument."), 0u);
        } else {
            ++errors;
            EXPECT_EQ(reply->status, 500);
            EXPECT_TRUE(events.WaitFor("FEIL: ")) << events.Dump();
        }
    }
    std::cout << errors << " of 6 killed lists ended with 500\n";
}

// The process's peak memory in kB since the last reset.
long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

TEST_F(FairServingTest, ABigDocumentIsStreamedToItsCopyInPieces) {
    // Made by the server, so this process never holds it: 256 different bytes, repeated.
    std::string pattern;
    for (int i = 0; i < 256; ++i) pattern += static_cast<char>(i);
    constexpr long kRepeats = 56000;  // 14 MB, below the server's largest packet
    Run("UPDATE document SET document_data = REPEAT(UNHEX('" +
        [&] {
            static constexpr char kHex[] = "0123456789ABCDEF";
            std::string hex;
            for (const char c : pattern) {
                hex += kHex[static_cast<unsigned char>(c) >> 4];
                hex += kHex[static_cast<unsigned char>(c) & 15];
            }
            return hex;
        }() +
        "'), " + std::to_string(kRepeats) + ") WHERE id = 1");
    Start(SmallPool());

    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long before = PeakKilobytes();
    test::SocketTransport transport(test::ConnectTcp("127.0.0.1", port));
    ASSERT_TRUE(
        transport.Write(HttpClient::Format("GET", "/document?id=1", {"Connection: close"})));
    // Read and compared as it comes, never held whole here either.
    std::string head;
    char buffer[64 * 1024];
    long got = 0;
    std::uint64_t body = 0;
    bool same = true;
    bool inBody = false;
    while ((got = transport.Read(buffer, sizeof buffer)) > 0) {
        std::size_t start = 0;
        if (!inBody) {
            head.append(buffer, static_cast<std::size_t>(got));
            const auto end = head.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            start = static_cast<std::size_t>(got) - (head.size() - end - 4);
            head.resize(end);
            inBody = true;
        }
        for (std::size_t i = start; i < static_cast<std::size_t>(got); ++i, ++body)
            same = same && buffer[i] == pattern[body % 256];
    }
    const long after = PeakKilobytes();
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200")) << head;
    EXPECT_EQ(body, 256u * kRepeats);
    EXPECT_TRUE(same);
    // The whole document once in memory would be 14 MB; pieces keep it to a few. Under a
    // sanitizer every byte touched costs shadow memory too, so the peak says nothing there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(after - before, 256L * kRepeats / 1024 / 2) << before << " kB before";
#endif
    std::cout << "peak grew by " << after - before << " kB for a " << 256L * kRepeats / 1024
              << " kB document\n";
}

}  // namespace
}  // namespace tavlesrv
