#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/CancelRegistry.h"

// The client library's handles, declared here so users of this header need no <mysql.h>.
struct st_mysql;
struct st_mysql_res;
struct st_mysql_stmt;

namespace tavlesrv {

// An error of the database client, with its text (mysql_error) and number (mysql_errno).
// Errors of this wrapper itself (missing column, not connected) have number 0.
class MySqlError : public std::runtime_error {
public:
    MySqlError(std::string text, unsigned code);
    unsigned Code() const { return m_code; }
    // The server could not be reached at all: no socket, no route, unknown host, or the
    // connection lost while connecting.
    bool ServerUnreachable() const;

private:
    unsigned m_code;
};

class MySqlConnection;

// A result read in order. Stored (Query): all rows are in memory, the views returned by
// Value() stay valid as long as the result lives, also across Next(). Streamed
// (QueryStreamed): rows come from the server as Next() asks for them, the views stay valid
// until the next Next(), RowCount() is unknown (0), and the connection serves nothing else
// until the result is read or gone; it must go before its connection closes. A failure while
// fetching (connection lost, server gone) throws MySqlError: it is never taken for the end of the
// rows.
class MySqlResult {
public:
    MySqlResult();  // no rows, no columns
    ~MySqlResult();
    MySqlResult(MySqlResult&&) noexcept;
    MySqlResult& operator=(MySqlResult&&) noexcept;

    std::uint64_t RowCount() const { return m_rowCount; }
    bool Empty() const { return m_rowCount == 0; }
    bool Streamed() const { return m_connection != nullptr; }
    // Moves to the next row; false after the last. Starts before the first row.
    bool Next();

    // The current row's value by column name (compared without regard to case), binary-safe;
    // empty for NULL. Throws MySqlError for an unknown column or when there is no current row.
    std::string_view Value(std::string_view column) const;
    bool IsNull(std::string_view column) const;
    // The fallback when NULL or not a number. Integer() truncates a decimal value toward zero;
    // values outside long long give the fallback.
    long long Integer(std::string_view column, long long fallback = 0) const;
    double Number(std::string_view column, double fallback = 0) const;

    const std::vector<std::string>& Columns() const { return m_columns; }

private:
    friend class MySqlConnection;
    struct FreeResult {
        void operator()(st_mysql_res* result) const;
    };
    MySqlResult(st_mysql_res* result, MySqlConnection* streamedFrom);
    std::size_t ColumnIndex(std::string_view column) const;

    std::unique_ptr<st_mysql_res, FreeResult> m_result;
    std::vector<std::string> m_columns;
    std::uint64_t m_rowCount = 0;
    char** m_row = nullptr;  // the current row (MYSQL_ROW), owned by m_result
    unsigned long* m_lengths = nullptr;
    MySqlConnection* m_connection = nullptr;  // streamed: the connection the rows come from
};

// One connection to a MySQL/MariaDB server. Not shared between threads: each thread (each
// request) opens its own.
class MySqlConnection {
public:
    // mysql_init; the library is initialised once per process, safe from many threads.
    MySqlConnection();
    ~MySqlConnection();
    MySqlConnection(const MySqlConnection&) = delete;
    MySqlConnection& operator=(const MySqlConnection&) = delete;
    MySqlConnection(MySqlConnection&&) noexcept;
    MySqlConnection& operator=(MySqlConnection&&) noexcept;

    // host may be "name" or "name:port" (default port 3306, IPv6 literals in brackets);
    // "localhost" means the client's socket, as MariaDB does, unixSocket chooses which one.
    // Character set utf8mb4, connect time-out 10 s, read and write time-outs 60 s so a dead
    // server cannot hold a request forever. A connection already open is closed first.
    void Connect(const std::string& host, const std::string& user, const std::string& password,
                 const std::string& database, const std::string& unixSocket = "");
    // TLS for the connections made from now on: a client certificate and its key, and the
    // CAs the server's certificate must chain to (empty: the server's certificate is not
    // checked). With a certificate set, a server that cannot speak TLS is refused.
    struct TlsOptions {
        std::string certificate;
        std::string key;
        std::string ca;
    };
    void SetTls(TlsOptions tls) { m_tls = std::move(tls); }
    bool Connected() const { return m_connected; }
    void Close() noexcept;
    // Connections made from now on register their socket there, so a stop can cancel a
    // blocked call; a cancelled registry refuses to connect. Null: no registry.
    // group: the caller's own group there (a request with a deadline); 0: none.
    void SetCancelRegistry(CancelRegistry* registry, std::uint64_t group = 0) {
        m_cancelRegistry = registry;
        m_cancelGroup = group;
    }

    // Runs a statement and stores its whole result; a statement without a result gives an
    // empty one. Throws MySqlError (the server's text), also when not connected.
    MySqlResult Query(std::string_view statement);
    // The same with the rows streamed as they are read (mysql_use_result), for results too
    // big to hold: a plain SELECT, read to its end (or dropped) before the next statement.
    MySqlResult QueryStreamed(std::string_view statement);
    // For statements without a result: the number of affected rows.
    std::uint64_t Execute(std::string_view statement);

    // Statements with "?" placeholders, run with the values bound to them (the client's
    // prepared statements): a value never becomes part of the statement's text. Each value
    // goes as text; there must be as many as placeholders. Throws MySqlError as Query does.
    std::uint64_t ExecuteBound(std::string_view statement, const std::vector<std::string>& values);
    // Every row of such a statement, each column as text (NULL as empty).
    struct BoundRows {
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
        // The value in that row by column name (compared without regard to case); throws
        // MySqlError for an unknown column.
        const std::string& Value(std::size_t row, std::string_view column) const;
        // The fallback when the value is not a whole number.
        long long Integer(std::size_t row, std::string_view column, long long fallback = 0) const;
    };
    BoundRows QueryBound(std::string_view statement, const std::vector<std::string>& values);

    // For a value inside '...' (mysql_real_escape_string); works without a connection too.
    std::string Escape(std::string_view text) const;
    // Also escapes % and _ (and \ for LIKE) so the text matches literally in LIKE '%...%'.
    std::string EscapeLike(std::string_view text) const;

    const std::string& Host() const { return m_host; }  // as given to Connect()
    const std::string& Database() const { return m_database; }
    const std::string& User() const { return m_user; }

private:
    friend class MySqlResult;
    struct CloseHandle {
        void operator()(st_mysql* handle) const;
    };
    void RunStatement(std::string_view statement);
    struct CloseStatement {
        void operator()(st_mysql_stmt* statement) const;
    };
    using Statement = std::unique_ptr<st_mysql_stmt, CloseStatement>;
    // Prepares the statement, binds the values and runs it.
    Statement RunBound(std::string_view statement, const std::vector<std::string>& values);
    // Throws the statement's error (closed first, as a lost connection closes the handle).
    [[noreturn]] void ThrowStatementError(Statement& statement);
    [[noreturn]] void ThrowLastError();
    [[noreturn]] void ThrowError(std::string text, unsigned code);
    void DiscardMoreResults();

    std::unique_ptr<st_mysql, CloseHandle> m_handle;
    // Declared after the handle: it must be gone before the handle closes the socket.
    CancelRegistry* m_cancelRegistry = nullptr;
    std::uint64_t m_cancelGroup = 0;
    CancelRegistry::Registration m_cancelRegistration;
    bool m_connected = false;
    std::string m_host;
    std::string m_database;
    std::string m_user;
    TlsOptions m_tls;
};

// "host:port" split up; IPv6 literals in brackets ("[::1]:3307"). Port 3306 when not given
// or not a valid port number.
struct HostAndPort {
    std::string host;
    unsigned port = 3306;
};
HostAndPort SplitHostPort(const std::string& server);

}  // namespace tavlesrv
