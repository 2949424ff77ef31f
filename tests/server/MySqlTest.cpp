/*
 * Tests the MySQL wrapper in two groups. The first group needs no server: it covers host and port
 * splitting, Escape and EscapeLike on an unconnected MySqlConnection, refusal of statements before
 * Connect, and a default MySqlResult. The second group runs on DatabaseFixture against a test
 * server. It covers connecting by address or socket, server errors and their codes, value and
 * number conversion, and row order. It also covers procedures with several results, killed
 * connections, streamed results, threads with their own connections, server connection counts
 * after Close, destruction and moves, and statements with bound values.
 */
#include "db/MySql.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/DatabaseFixture.h"
#include "tests/support/WaitUntil.h"

namespace tavlesrv::test {
namespace {

using namespace std::string_literals;

// ---- without a database ----

TEST(SplitHostPortTest, SplitsNameAndPort) {
    // Each case gives a server string and the host and port it must split into; 3306 is the port
    // whenever none is given or the given one is unusable.
    struct Case {
        std::string server;
        std::string host;
        unsigned port;
    };
    // A port must be all digits within 1..65535, or 3306 is used, though the host is still cut at
    // the colon. Brackets mark an IPv6 address, and a bare address with several colons stays
    // whole. Spaces around the whole string are dropped, but a space inside the port makes the
    // port invalid.
    const std::vector<Case> cases = {
        {"db.example.no", "db.example.no", 3306},
        {"db.example.no:3307", "db.example.no", 3307},
        {"127.0.0.1:33061", "127.0.0.1", 33061},
        {"localhost", "localhost", 3306},
        {"[::1]:3307", "::1", 3307},
        {"[::1]", "::1", 3306},
        {"[fe80::1]:abc", "fe80::1", 3306},
        {"::1", "::1", 3306},
        {"x:abc", "x", 3306},
        {"x:", "x", 3306},
        {"x:0", "x", 3306},
        {"x:65535", "x", 65535},
        {"x:65536", "x", 3306},
        {"x:-1", "x", 3306},
        {"x:33 06", "x", 3306},
        {" server:3310 ", "server", 3310},
        {"", "", 3306},
    };
    for (const auto& c : cases) {
        const HostAndPort split = SplitHostPort(c.server);
        EXPECT_EQ(split.host, c.host) << "for \"" << c.server << "\"";
        EXPECT_EQ(split.port, c.port) << "for \"" << c.server << "\"";
    }
}

TEST(MySqlEscapeTest, EscapesWithoutConnection) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // A quote, a double quote and a backslash each gain a backslash. NUL, CR, LF and the 0x1A byte
    // become short backslash escapes. The % and _ characters stay as they are, since they only
    // matter inside LIKE.
    const std::vector<Case> cases = {
        {"", ""},
        {"vanleg tekst", "vanleg tekst"},
        {"Blåbær", "Blåbær"},
        {"O'Neil", "O\\'Neil"},
        {"\"sitat\"", "\\\"sitat\\\""},
        {"c:\\tmp", "c:\\\\tmp"},
        {"a\0b"s, "a\\0b"},
        {"linje\r\nto", "linje\\r\\nto"},
        {"slutt\x1a", "slutt\\Z"},
        {"50% _x_", "50% _x_"},
    };
    // A default-built, unconnected connection is enough here: escaping needs no server.
    const MySqlConnection connection;
    for (const auto& c : cases) {
        EXPECT_EQ(connection.Escape(c.text), c.escaped) << "for \"" << c.text << "\"";
    }
}

TEST(MySqlEscapeTest, EscapeLikeAlsoEscapesWildcards) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // A wildcard first gets one backslash for LIKE, and the string-literal escape then doubles
    // that backslash. So 50% ends as 50, two backslashes and %, while the quote in O'Neil only
    // gets the string-literal escape.
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"50%", "50\\\\%"},
        {"a_b", "a\\\\_b"},
        // LIKE's backslash doubled, then each of those doubled for the string literal.
        {"c:\\tmp", "c:\\\\\\\\tmp"},
        {"O'Neil%", "O\\'Neil\\\\%"},
    };
    const MySqlConnection connection;
    for (const auto& c : cases) {
        EXPECT_EQ(connection.EscapeLike(c.text), c.escaped) << "for \"" << c.text << "\"";
    }
}

TEST(MySqlConnectionTest, RefusesStatementsWithoutConnection) {
    MySqlConnection connection;
    EXPECT_FALSE(connection.Connected());
    // The unary plus turns each captureless lambda into a plain function pointer, so both can
    // share one initializer list.
    for (auto run : {+[](MySqlConnection& c) { c.Query("SELECT 1"); },
                     +[](MySqlConnection& c) { c.Execute("DO 1"); }}) {
        try {
            run(connection);
            ADD_FAILURE() << "no error without a connection";
        } catch (const MySqlError& error) {
            // The wrapper's own errors carry code 0 here, unlike the server's numbered ones such
            // as 1045 or 1146.
            EXPECT_EQ(error.Code(), 0u);
            EXPECT_NE(std::string(error.what()).find("Ikkje tilkopla"), std::string::npos)
                << error.what();
        }
    }
}

// A default MySqlResult acts as a result with no rows: there is nothing to step to, and reading a
// value throws because there is no current row.
TEST(MySqlResultTest, EmptyResultHasNoRows) {
    MySqlResult result;
    EXPECT_TRUE(result.Empty());
    EXPECT_EQ(result.RowCount(), 0u);
    EXPECT_FALSE(result.Next());
    EXPECT_THROW(result.Value("a"), MySqlError);
}

// ---- against the test server ----

class MySqlTest : public DatabaseFixture {
protected:
    // Connections of our user on the private database, as the server sees them.
    long long ServerConnections() {
        // Counts the server's threads for the test user on the private database. The names go
        // through m_escaper because this SELECT is built from plain text.
        MySqlResult result = Select(
            "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE USER = '" +
            m_escaper.Escape(User()) + "' AND DB = '" + m_escaper.Escape(DatabaseName()) + "'");
        EXPECT_TRUE(result.Next());
        // The -1 fallback makes a missing or NULL count show up as a clearly wrong number.
        return result.Integer("n", -1);
    }

    // The server drops a closed connection from its list shortly after the client leaves.
    long long WaitForServerConnections(long long expected) {
        long long now = ServerConnections();
        // Each poll stores the latest count in now. The value returned is then the last one seen
        // even when it never reached expected, and the caller's EXPECT_EQ prints it.
        test::WaitUntil([&] { return (now = ServerConnections()) == expected; },
                        std::chrono::seconds(30), std::chrono::milliseconds(20));
        return now;
    }

    // Never connected; it is used only for Escape, which the tests above show works without a
    // server.
    MySqlConnection m_escaper;
};

TEST_F(MySqlTest, ConnectsWithTheRightPassword) {
    MySqlConnection connection;
    connection.Connect(ServerAddress(), User(), Password(), DatabaseName());
    EXPECT_TRUE(connection.Connected());
    // Host() reports the address string exactly as it was passed to Connect.
    EXPECT_EQ(connection.Host(), ServerAddress());
    EXPECT_EQ(connection.User(), User());
    EXPECT_EQ(connection.Database(), DatabaseName());

    MySqlResult result = connection.Query(
        "SELECT DATABASE() AS db, @@character_set_connection AS cs, @@character_set_results AS "
        "rs");
    ASSERT_TRUE(result.Next());
    EXPECT_EQ(result.Value("db"), DatabaseName());
    // The connection must use utf8mb4 in both directions so that letters such as å survive.
    EXPECT_EQ(result.Value("cs"), "utf8mb4");
    EXPECT_EQ(result.Value("rs"), "utf8mb4");
}

TEST_F(MySqlTest, ConnectsOverTheSocketForLocalhost) {
    // The test runs only when TAVLESRV_DB_SOCKET names the server's socket.
    if (Socket().empty()) GTEST_SKIP() << "TAVLESRV_DB_SOCKET is not set";
    MySqlConnection connection;
    connection.Connect("localhost", User(), Password(), DatabaseName(), Socket());
    MySqlResult result = connection.Query("SELECT @@socket AS s, USER() AS u");
    ASSERT_TRUE(result.Next());
    EXPECT_EQ(result.Value("s"), Socket());
    // The part after @ is the client host the server recorded for this login.
    EXPECT_EQ(result.Value("u").substr(result.Value("u").find('@')), "@localhost");
}

TEST_F(MySqlTest, WrongPasswordThrowsTheServersText) {
    MySqlConnection connection;
    try {
        connection.Connect(ServerAddress(), User(), Password() + "feil", DatabaseName());
        FAIL() << "connected with a wrong password";
    } catch (const MySqlError& error) {
        EXPECT_EQ(error.Code(), 1045u);  // ER_ACCESS_DENIED_ERROR
        const std::string text = error.what();
        EXPECT_NE(text.find("Access denied"), std::string::npos) << text;
        EXPECT_NE(text.find(User()), std::string::npos) << text;
    }
    // A failed Connect leaves the object disconnected, and statements on it are refused.
    EXPECT_FALSE(connection.Connected());
    EXPECT_THROW(connection.Query("SELECT 1"), MySqlError);

    // The same object connects fine afterwards.
    connection.Connect(ServerAddress(), User(), Password(), DatabaseName());
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.Query("SELECT 1").RowCount(), 1u);
}

TEST_F(MySqlTest, ServerThatIsDownThrows) {
    // A bound socket that does not listen: its port refuses connections and nobody can take it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address has port 0, so the kernel picks a free port, and getsockname then reads
    // that port back.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string closed = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    MySqlConnection connection;
    try {
        connection.Connect(closed, User(), Password(), DatabaseName());
        ADD_FAILURE() << "connected to " << closed;
    } catch (const MySqlError& error) {
        // CR_CONNECTION_ERROR or CR_CONN_HOST_ERROR, depending on the client library.
        EXPECT_TRUE(error.Code() == 2002u || error.Code() == 2003u) << error.Code();
        // The message must name the address that was tried.
        EXPECT_NE(std::string(error.what()).find("127.0.0.1"), std::string::npos) << error.what();
    }
    ::close(fd);
    EXPECT_FALSE(connection.Connected());
}

TEST_F(MySqlTest, RoundTripKeepsEveryValue) {
    Run("CREATE TABLE verdiar (id INT PRIMARY KEY, tom VARCHAR(10) NULL, stor BIGINT, "
        "negativ INT, pris DECIMAL(12,2), del DOUBLE, namn VARCHAR(40), data LONGBLOB)");
    // The blob has NUL bytes at both ends and inside, plus CR, LF, 0xFF, 0x1A, both quote kinds
    // and a backslash, and Escape must carry every one of them through.
    const std::string blob = "\0\r\n\xff\x00\x1a'\"\\ slutt\0"s;
    MySqlConnection connection = Connect();
    // Execute returns the number of affected rows, here the one inserted row.
    EXPECT_EQ(
        connection.Execute("INSERT INTO verdiar VALUES (1, NULL, 9007199254740993, -42, "
                           "1234567.89, 0.125, '" +
                           connection.Escape("Blåbær") + "', '" + connection.Escape(blob) + "')"),
        1u);

    MySqlResult result = connection.Query("SELECT * FROM verdiar");
    ASSERT_EQ(result.RowCount(), 1u);
    ASSERT_TRUE(result.Next());
    // For NULL, Value gives an empty string, and Integer and Number return the fallback they are
    // given.
    EXPECT_TRUE(result.IsNull("tom"));
    EXPECT_EQ(result.Value("tom"), "");
    EXPECT_EQ(result.Integer("tom", -7), -7);
    EXPECT_EQ(result.Number("tom", 2.5), 2.5);
    EXPECT_FALSE(result.IsNull("stor"));
    // 9007199254740993 is one more than 2 to the 53rd, which no double holds exactly, so Integer
    // must read the text without going through floating point.
    EXPECT_EQ(result.Integer("stor"), 9007199254740993LL);
    EXPECT_EQ(result.Integer("negativ"), -42);
    EXPECT_EQ(result.Value("pris"), "1234567.89");
    EXPECT_DOUBLE_EQ(result.Number("pris"), 1234567.89);
    // Integer on a DECIMAL keeps only the whole part, and on text that is no number it returns the
    // fallback, as namn shows.
    EXPECT_EQ(result.Integer("pris"), 1234567);
    EXPECT_DOUBLE_EQ(result.Number("del"), 0.125);
    EXPECT_EQ(result.Value("namn"), "Blåbær");
    EXPECT_EQ(result.Integer("namn", 5), 5);
    // Comparing as std::string and by size checks that the embedded NUL bytes do not shorten the
    // value.
    EXPECT_EQ(std::string(result.Value("data")), blob);
    EXPECT_EQ(result.Value("data").size(), blob.size());
    EXPECT_FALSE(result.Next());

    // The server agrees about the stored bytes, so the round trip is not two faults cancelling.
    MySqlResult check = connection.Query(
        "SELECT HEX(data) AS h, CHAR_LENGTH(namn) AS tegn FROM verdiar WHERE id = 1");
    ASSERT_TRUE(check.Next());
    // The server's hex of the stored column must match the bytes of blob. CHAR_LENGTH 6 shows that
    // Blåbær was stored as six characters, not as its eight UTF-8 bytes.
    EXPECT_EQ(check.Value("h"), "000D0AFF001A27225C20736C75747400");
    EXPECT_EQ(check.Integer("tegn"), 6);
}

TEST_F(MySqlTest, ConvertsNumbers) {
    struct Case {
        std::string expression;
        long long integer;
        double number;
    };
    // No case produces kFallback or kNoNumber as a real value, so a returned fallback cannot be
    // mistaken for a real conversion.
    constexpr long long kFallback = -99;
    constexpr double kNoNumber = -0.5;
    // A value beyond long long, such as the unsigned maximum, fails Integer but still converts for
    // Number. Decimals cut toward zero, so -3.75 gives -3, and spaces around a number are allowed.
    // Empty text, trailing letters, a comma, nan, inf and hex all give the fallbacks.
    const std::vector<Case> cases = {
        {"42", 42, 42},
        {"-17", -17, -17},
        {"0", 0, 0},
        {"9223372036854775807", 9223372036854775807LL, 9223372036854775807.0},
        {"-9223372036854775807 - 1", -9223372036854775807LL - 1, -9223372036854775808.0},
        {"CAST(18446744073709551615 AS UNSIGNED)", kFallback, 18446744073709551615.0},
        {"CAST(12.50 AS DECIMAL(6,2))", 12, 12.5},
        {"CAST(-3.75 AS DECIMAL(6,2))", -3, -3.75},
        {"CAST(1e3 AS DOUBLE)", 1000, 1000},
        {"'7'", 7, 7},
        {"' 8 '", 8, 8},
        {"'0.5'", 0, 0.5},
        {"NULL", kFallback, kNoNumber},
        {"''", kFallback, kNoNumber},
        {"'abc'", kFallback, kNoNumber},
        {"'12abc'", kFallback, kNoNumber},
        {"'1,5'", kFallback, kNoNumber},
        {"'nan'", kFallback, kNoNumber},
        {"'inf'", kFallback, kNoNumber},
        {"'0x10'", kFallback, kNoNumber},
    };
    for (const auto& c : cases) {
        MySqlResult result = Select("SELECT " + c.expression + " AS v");
        ASSERT_TRUE(result.Next()) << c.expression;
        EXPECT_EQ(result.Integer("v", kFallback), c.integer) << c.expression;
        EXPECT_DOUBLE_EQ(result.Number("v", kNoNumber), c.number) << c.expression;
    }
}

TEST_F(MySqlTest, ReadsRowsInOrder) {
    MySqlConnection connection = Connect();
    // A statement without a result gives an empty one from Query().
    EXPECT_TRUE(connection.Query("CREATE TABLE rekkje (nr INT, namn VARCHAR(10))").Empty());
    // Execute returns affected rows: five rows inserted, then two updated (nr 4 and 5).
    EXPECT_EQ(connection.Execute("INSERT INTO rekkje VALUES (3,'c'),(1,'a'),(5,'e'),(2,'b'),"
                                 "(4,'d')"),
              5u);
    EXPECT_EQ(connection.Execute("UPDATE rekkje SET namn = UPPER(namn) WHERE nr > 3"), 2u);

    MySqlResult result = connection.Query("SELECT nr, namn FROM rekkje ORDER BY nr");
    EXPECT_EQ(result.RowCount(), 5u);
    EXPECT_FALSE(result.Empty());
    EXPECT_THROW(result.Value("nr"), MySqlError) << "no current row before Next()";
    const std::vector<std::string> expected = {"1a", "2b", "3c", "4D", "5E"};
    std::vector<std::string> seen;
    while (result.Next()) {
        seen.push_back(std::to_string(result.Integer("nr")) + std::string(result.Value("namn")));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(result.Next()) << "stays at the end";
    EXPECT_THROW(result.Value("nr"), MySqlError) << "no current row after the end";

    MySqlResult none = connection.Query("SELECT nr FROM rekkje WHERE nr > 100");
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.RowCount(), 0u);
    EXPECT_FALSE(none.Next());
    // Even a result without rows reports its column names.
    EXPECT_EQ(none.Columns(), std::vector<std::string>{"nr"});
}

TEST_F(MySqlTest, ProcedureWithSeveralResultsLeavesTheConnectionUsable) {
    // The procedure sends two result sets for a single CALL.
    Run("CREATE PROCEDURE to_svar() BEGIN SELECT 1 AS fyrste; SELECT 2 AS andre; END");
    MySqlConnection connection = Connect();
    // Query keeps only the first result. The rest must be consumed before the connection can take
    // another statement, which the two calls after this one check.
    MySqlResult first = connection.Query("CALL to_svar()");
    ASSERT_TRUE(first.Next());
    EXPECT_EQ(first.Integer("fyrste"), 1);
    // Execute on the same CALL must also discard both results.
    connection.Execute("CALL to_svar()");
    MySqlResult next = connection.Query("SELECT 3 AS tredje");
    ASSERT_TRUE(next.Next());
    EXPECT_EQ(next.Integer("tredje"), 3);
}

TEST_F(MySqlTest, MissingColumnIsAClearError) {
    MySqlResult result = Select("SELECT 1 AS Kundenr, 'x' AS namn");
    ASSERT_TRUE(result.Next());
    // Column names compare without regard to case.
    EXPECT_EQ(result.Integer("KUNDENR"), 1);
    EXPECT_EQ(result.Value("kundenr"), "1");
    EXPECT_EQ(result.Value("NAMN"), "x");
    // Each of the four readers must throw for an unknown column, with code 0 and a text that names
    // the column.
    for (auto read : {+[](const MySqlResult& r) { (void)r.Value("adresse"); },
                      +[](const MySqlResult& r) { (void)r.IsNull("adresse"); },
                      +[](const MySqlResult& r) { (void)r.Integer("adresse"); },
                      +[](const MySqlResult& r) { (void)r.Number("adresse"); }}) {
        try {
            read(result);
            ADD_FAILURE() << "no error for a missing column";
        } catch (const MySqlError& error) {
            EXPECT_EQ(error.Code(), 0u);
            const std::string text = error.what();
            EXPECT_NE(text.find("adresse"), std::string::npos) << text;
            EXPECT_NE(text.find("finst ikkje"), std::string::npos) << text;
        }
    }
}

TEST_F(MySqlTest, MissingTableThrowsTheServersText) {
    MySqlConnection connection = Connect();
    for (auto run : {+[](MySqlConnection& c) { c.Query("SELECT * FROM finst_ikkje"); },
                     +[](MySqlConnection& c) { c.Execute("DELETE FROM finst_ikkje"); }}) {
        try {
            run(connection);
            ADD_FAILURE() << "no error for a missing table";
        } catch (const MySqlError& error) {
            EXPECT_EQ(error.Code(), 1146u);  // ER_NO_SUCH_TABLE
            EXPECT_NE(std::string(error.what()).find("finst_ikkje"), std::string::npos)
                << error.what();
        }
    }
    // A statement error leaves the connection usable.
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.Query("SELECT 1").RowCount(), 1u);
}

TEST_F(MySqlTest, KilledConnectionIsNoLongerConnected) {
    MySqlConnection connection = Connect();
    MySqlResult id = connection.Query("SELECT CONNECTION_ID() AS id");
    ASSERT_TRUE(id.Next());
    // Run sends the KILL, not this connection, so this connection only notices at its next
    // statement.
    Run("KILL CONNECTION " + std::string(id.Value("id")));
    EXPECT_THROW(connection.Query("SELECT 1"), MySqlError);
    // Connected turns false once a failed statement has shown that the connection is gone.
    EXPECT_FALSE(connection.Connected());
    EXPECT_THROW(connection.Query("SELECT 1"), MySqlError);
}

// Far more rows than the socket holds: once the connection is killed, the rows stop with
// an error, never with a quiet end.
TEST_F(MySqlTest, AStreamedResultWhoseConnectionIsKilledThrowsInsteadOfEnding) {
    MySqlConnection connection = Connect();
    MySqlResult id = connection.Query("SELECT CONNECTION_ID() AS id");
    ASSERT_TRUE(id.Next());
    const std::string killed(id.Value("id"));
    MySqlResult rows =
        connection.QueryStreamed("SELECT seq, REPEAT('x', 1000) AS fill FROM seq_1_to_10000000");
    ASSERT_TRUE(rows.Next());
    EXPECT_EQ(rows.Integer("seq"), 1);
    Run("KILL CONNECTION " + killed);
    long long read = 1;
    EXPECT_THROW(
        {
            while (rows.Next()) ++read;
        },
        MySqlError);
    // Reading stopped early with an exception, not after all the rows had arrived.
    EXPECT_LT(read, 10000000);
    EXPECT_FALSE(connection.Connected());
}

TEST_F(MySqlTest, AStreamedResultGivesEveryRowAndLeavesTheConnectionUsable) {
    MySqlConnection connection = Connect();
    {
        // The result lives in its own block, so it is destroyed before the next Query on the same
        // connection.
        MySqlResult rows = connection.QueryStreamed("SELECT seq FROM seq_1_to_5000");
        long long expected = 1;
        while (rows.Next()) EXPECT_EQ(rows.Integer("seq"), expected++);
        // 5001 shows that all 5000 rows came in order, with none skipped.
        EXPECT_EQ(expected, 5001);
    }
    MySqlResult after = connection.Query("SELECT 2 AS two");
    ASSERT_TRUE(after.Next());
    EXPECT_EQ(after.Integer("two"), 2);
}

TEST_F(MySqlTest, EscapedTextIsStoredUnchanged) {
    // The texts include injection attempts, quotes at the ends, a NUL inside and the empty string,
    // and each must come back byte for byte.
    const std::vector<std::string> texts = {
        "O'Neil",
        "\"sitat\" og 'enkle'",
        "c:\\tmp\\ny",
        "\\'; DROP TABLE tekstar; --",
        "'); DELETE FROM tekstar; SELECT ('",
        "100% _rabatt_",
        "nul\0midt"s,
        "linjer\r\n\x1a slutt",
        "Blåbærsyltetøy ÆØÅ",
        "\\",
        "'",
        "",
    };
    MySqlConnection connection = Connect();
    // VARBINARY stores and returns raw bytes, so no character set or collation can alter a text.
    connection.Execute("CREATE TABLE tekstar (id INT PRIMARY KEY, tekst VARBINARY(200))");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        connection.Execute("INSERT INTO tekstar VALUES (" + std::to_string(i) + ", '" +
                           connection.Escape(texts[i]) + "')");
    }
    MySqlResult result = connection.Query("SELECT id, tekst FROM tekstar ORDER BY id");
    ASSERT_EQ(result.RowCount(), texts.size());
    while (result.Next()) {
        // The id is the text's index, so each row is checked against the text it was built from.
        const auto i = static_cast<std::size_t>(result.Integer("id"));
        EXPECT_EQ(std::string(result.Value("tekst")), texts.at(i));
    }
}

TEST_F(MySqlTest, EscapeLikeMatchesOnlyLiterally) {
    MySqlConnection connection = Connect();
    connection.Execute("CREATE TABLE varer (namn VARCHAR(40))");
    const std::vector<std::string> names = {"100%", "100 kr", "a_b",   "axb",  "c:\\x",
                                            "c:x",  "O'Neil", "ONeil", "50%_", "5 rabatt 0"};
    for (const auto& name : names) {
        connection.Execute("INSERT INTO varer VALUES ('" + connection.Escape(name) + "')");
    }
    struct Case {
        std::string search;
        std::set<std::string> found;
    };
    // Each search is wrapped in % on both sides, so a case lists every name that contains the
    // search literally. For example, % matches only names with a real percent sign, and _ only
    // names with a real underscore, not axb.
    const std::vector<Case> cases = {
        {"%", {"100%", "50%_"}}, {"_", {"a_b", "50%_"}}, {"0%", {"100%", "50%_"}},
        {"%_", {"50%_"}},        {"a_b", {"a_b"}},       {"\\", {"c:\\x"}},
        {"c:\\x", {"c:\\x"}},    {"'", {"O'Neil"}},      {"100", {"100%", "100 kr"}},
        {"finst ikkje", {}},
    };
    for (const auto& c : cases) {
        MySqlResult result = connection.Query("SELECT namn FROM varer WHERE namn LIKE '%" +
                                              connection.EscapeLike(c.search) + "%'");
        std::set<std::string> found;
        while (result.Next()) found.emplace(result.Value("namn"));
        EXPECT_EQ(found, c.found) << "searching for \"" << c.search << "\"";
    }
}

TEST_F(MySqlTest, ManyThreadsEachWithItsOwnConnection) {
    constexpr int kThreads = 8;
    constexpr int kQueries = 50;
    Run("CREATE TABLE logg (traad INT, nr INT)");
    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread opens its own connection. Errors are gathered under the mutex and reported
        // after all threads are joined.
        threads.emplace_back([&, t] {
            try {
                MySqlConnection connection = Connect();
                std::string ownId;
                for (int i = 0; i < kQueries; ++i) {
                    // t * 1000 + i makes every value unique across threads, so a reply meant for
                    // another thread would be noticed.
                    const int value = t * 1000 + i;
                    MySqlResult result = connection.Query("SELECT " + std::to_string(value) +
                                                          " AS v, CONNECTION_ID() AS id");
                    if (!result.Next() || result.Integer("v") != value) {
                        throw MySqlError("wrong answer for " + std::to_string(value), 0);
                    }
                    if (ownId.empty()) ownId = result.Value("id");
                    // CONNECTION_ID must stay the same across all 50 queries, which shows that the
                    // thread kept one server connection.
                    if (result.Value("id") != ownId) throw MySqlError("connection changed", 0);
                    connection.Execute("INSERT INTO logg VALUES (" + std::to_string(t) + ", " +
                                       std::to_string(i) + ")");
                }
            } catch (const std::exception& error) {
                std::lock_guard lock(mutex);
                failures.push_back("thread " + std::to_string(t) + ": " + error.what());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(failures.empty()) << failures.front();

    MySqlResult result = Select(
        "SELECT traad, COUNT(*) AS n, COUNT(DISTINCT nr) AS ulike, SUM(nr) AS sum FROM logg "
        "GROUP BY traad ORDER BY traad");
    EXPECT_EQ(result.RowCount(), static_cast<std::uint64_t>(kThreads));
    for (int t = 0; result.Next(); ++t) {
        EXPECT_EQ(result.Integer("traad"), t);
        EXPECT_EQ(result.Integer("n"), kQueries);
        EXPECT_EQ(result.Integer("ulike"), kQueries);
        // Each thread wrote nr 0 to 49 once each, so the sum is 49 * 50 / 2 = 1225.
        EXPECT_EQ(result.Integer("sum"), kQueries * (kQueries - 1) / 2);
    }
}

TEST_F(MySqlTest, CloseAndDestructionEndTheServersConnections) {
    const long long baseline = ServerConnections();
    ASSERT_GE(baseline, 1) << "the fixture's own connection should be seen";
    {
        MySqlConnection first = Connect();
        MySqlConnection second = Connect();
        MySqlConnection third = Connect();
        EXPECT_EQ(ServerConnections(), baseline + 3) << "the count must see new connections";

        first.Close();
        EXPECT_FALSE(first.Connected());
        EXPECT_THROW(first.Query("SELECT 1"), MySqlError);
        first.Close();  // twice is harmless
        second.Close();
        // After the two Close calls, only third stays open.
        EXPECT_EQ(WaitForServerConnections(baseline + 1), baseline + 1);
        EXPECT_TRUE(third.Connected());
    }
    // Destroying third at the end of the block must close it without an explicit Close.
    EXPECT_EQ(WaitForServerConnections(baseline), baseline);

    // A moved connection is closed once, by its new owner.
    {
        MySqlConnection original = Connect();
        MySqlConnection moved = std::move(original);
        // The moved-from object reports no connection, and the pair holds only one server
        // connection.
        EXPECT_FALSE(original.Connected());
        EXPECT_TRUE(moved.Connected());
        EXPECT_EQ(moved.Query("SELECT 1").RowCount(), 1u);
        EXPECT_EQ(ServerConnections(), baseline + 1);
    }
    EXPECT_EQ(WaitForServerConnections(baseline), baseline);
}

// Bound values reach the server as they are, whatever they hold, and come back so; a value
// longer than the first fetch buffer comes back whole.
TEST_F(MySqlTest, BoundValuesRoundTripWithoutEscaping) {
    Run("CREATE TABLE bundne (id INT AUTO_INCREMENT PRIMARY KEY, namn VARCHAR(40) NULL, "
        "data LONGBLOB)");
    MySqlConnection connection = Connect();
    // The blob starts with a NUL and holds quotes, a backslash, an injection string and 5000
    // trailing x bytes.
    const std::string blob = "\0'\"\\ ' OR '1'='1\r\n\xff"s + std::string(5000, 'x');
    const std::vector<std::string> names = {"Blåbær", "O'Brien", "", "%_\\"};
    // The placeholders are filled from the list in order, with no escaping by the caller, and each
    // insert affects one row.
    for (const std::string& name : names)
        EXPECT_EQ(connection.ExecuteBound("INSERT INTO bundne (namn, data) VALUES (?, ?)",
                                          {name, blob}),
                  1u);
    // A row with NULL in both columns, getting id 5 after the four named rows.
    Run("INSERT INTO bundne (namn, data) VALUES (NULL, NULL)");
    // Only the O'Brien row gets the short data, which the loop below expects.
    EXPECT_EQ(connection.ExecuteBound("UPDATE bundne SET data=? WHERE namn=?", {"kort", "O'Brien"}),
              1u);

    const auto rows = connection.QueryBound(
        "SELECT id, namn, data, LENGTH(data) AS n FROM bundne WHERE id >= ? ORDER BY id", {"1"});
    ASSERT_EQ(rows.rows.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(rows.Integer(i, "id"), static_cast<long long>(i + 1));
        EXPECT_EQ(rows.Value(i, "NAMN"), names[i]);
        const std::string expected = names[i] == "O'Brien" ? "kort" : blob;
        EXPECT_EQ(rows.Value(i, "data"), expected);
        EXPECT_EQ(rows.Integer(i, "n"), static_cast<long long>(expected.size()));
    }
    EXPECT_EQ(rows.Value(names.size(), "namn"), "");
    // The NULL row reads as empty text, and its NULL length gives the fallback -1.
    EXPECT_EQ(rows.Integer(names.size(), "n", -1), -1);  // NULL
    EXPECT_THROW(rows.Value(0, "finst_ikkje"), MySqlError);
    EXPECT_TRUE(connection.QueryBound("SELECT id FROM bundne WHERE namn=?", {"ingen"}).rows.empty());
    // A placeholder without its value, and a statement the server refuses, are clear errors
    // that leave the connection usable.
    EXPECT_THROW(connection.ExecuteBound("UPDATE bundne SET namn=? WHERE id=?", {"a"}), MySqlError);
    EXPECT_THROW(connection.QueryBound("SELECT * FROM finst_ikkje WHERE id=?", {"1"}), MySqlError);
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.QueryBound("SELECT ? AS svar", {"42"}).Integer(0, "svar"), 42);
}

}  // namespace
}  // namespace tavlesrv::test
