/*
 * Wraps the MySQL/MariaDB C client for the server's requests. MySqlConnection owns a client handle
 * and connects it with fixed time-outs and optional TLS; when it has a CancelRegistry, it connects
 * step by step and registers the socket, so a stop can shut it down. Statements go through
 * RunStatement and come back as a stored or a streamed MySqlResult, which reads rows in order and
 * converts values; bound statements are prepared, executed and copied into BoundRows as text.
 * Every error goes through ThrowError, which swaps in a fresh handle after a failed connect or a
 * lost server, so a streamed result must free its result set before rethrowing. SplitHostPort
 * turns the configured server text into the host and port passed to the connect.
 */
#include "db/MySql.h"

#include <errmsg.h>
#include <poll.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <mutex>
#include <new>
#include <utility>

#include "base/StringUtils.h"

namespace tavlesrv {

namespace {

// The port ParsePort falls back to for a missing or invalid port; it matches the default in
// HostAndPort.
constexpr unsigned kDefaultPort = 3306;
// Both time-outs are in seconds and are handed to mysql_options by Connect on every new
// connection.
constexpr unsigned kConnectTimeoutSeconds = 10;
constexpr unsigned kReadWriteTimeoutSeconds = 60;

// If mysql_library_init fails, this throws MySqlError with number 0; because the callable threw,
// call_once leaves the flag unset and the next caller tries again.
void InitLibraryOnce() {
    static std::once_flag once;
    // mysql_library_init is not thread-safe itself; mysql_init would call it unguarded.
    std::call_once(once, [] {
        if (mysql_library_init(0, nullptr, nullptr) != 0) {
            throw MySqlError("Databaseklienten kunne ikkje startast", 0);
        }
    });
}

// The caller owns the returned handle and closes it with mysql_close through CloseHandle; a null
// from mysql_init is taken as out of memory.
MYSQL* NewHandle() {
    InitLibraryOnce();
    MYSQL* handle = mysql_init(nullptr);
    if (handle == nullptr) throw std::bad_alloc();
    return handle;
}

// The whole text as a finite double, locale-independent.
bool ParseDouble(std::string_view text, double& value) {
    // Example: "1.5" gives 1.5, while "1.5x", "" and "inf" all give false, since parsing must
    // reach the end and the value must be finite.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// Waits for what a step of the non-blocking client asks for; what happened, in its terms.
int WaitForSocket(MYSQL* handle, int wanted) {
    // wanted is the status bit mask returned by mysql_real_connect_start or _cont; each wait bit
    // is mapped to the matching poll event.
    pollfd poll{};
    poll.fd = mysql_get_socket(handle);
    if ((wanted & MYSQL_WAIT_READ) != 0) poll.events |= POLLIN;
    if ((wanted & MYSQL_WAIT_WRITE) != 0) poll.events |= POLLOUT;
    if ((wanted & MYSQL_WAIT_EXCEPT) != 0) poll.events |= POLLPRI;
    // Without MYSQL_WAIT_TIMEOUT the wait is unlimited (-1); with it, the client's own remaining
    // time in milliseconds bounds the poll.
    const int timeout = (wanted & MYSQL_WAIT_TIMEOUT) != 0
                            ? static_cast<int>(mysql_get_timeout_value_ms(handle))
                            : -1;
    int ready = 0;
    // A signal that interrupts poll restarts the wait with the same timeout.
    do {
        ready = ::poll(&poll, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    // No ready descriptor means the client's time-out ran out, which is reported back to it as
    // MYSQL_WAIT_TIMEOUT.
    if (ready == 0) return MYSQL_WAIT_TIMEOUT;
    int happened = 0;
    // Hang-up and error count as both readable and writable, so the client's next step runs and
    // meets the failure itself instead of waiting again.
    if ((poll.revents & (POLLIN | POLLHUP | POLLERR)) != 0) happened |= MYSQL_WAIT_READ;
    if ((poll.revents & (POLLOUT | POLLHUP | POLLERR)) != 0) happened |= MYSQL_WAIT_WRITE;
    if ((poll.revents & POLLPRI) != 0) happened |= MYSQL_WAIT_EXCEPT;
    return happened;
}

// After these errors the connection cannot be used again, so ThrowError closes it.
bool ConnectionLost(unsigned code) {
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == ER_CONNECTION_KILLED;
}

}  // namespace

MySqlError::MySqlError(std::string text, unsigned code)
    : std::runtime_error(std::move(text)), m_code(code) {}

// The list also holds CR_SERVER_GONE_ERROR and CR_SERVER_LOST, so the same two codes that
// ConnectionLost treats as a lost connection also count here.
bool MySqlError::ServerUnreachable() const {
    return m_code == CR_CONNECTION_ERROR || m_code == CR_CONN_HOST_ERROR ||
           m_code == CR_UNKNOWN_HOST || m_code == CR_SERVER_GONE_ERROR || m_code == CR_SERVER_LOST;
}

// ---- MySqlResult ----

void MySqlResult::FreeResult::operator()(st_mysql_res* result) const { mysql_free_result(result); }

MySqlResult::MySqlResult() = default;
MySqlResult::~MySqlResult() = default;

// A null streamedFrom means a stored result, whose row count is known at once; for a streamed
// result mysql_num_rows only counts rows read so far, so the count stays 0. Column names are
// copied using name_length.
MySqlResult::MySqlResult(st_mysql_res* result, MySqlConnection* streamedFrom)
    : m_result(result), m_connection(streamedFrom) {
    m_rowCount = streamedFrom != nullptr ? 0 : mysql_num_rows(result);
    const unsigned count = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    m_columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        m_columns.emplace_back(fields[i].name, fields[i].name_length);
    }
}

// The moved-from result keeps no result set, row or connection, so its Next() returns false and
// Streamed() is false.
MySqlResult::MySqlResult(MySqlResult&& other) noexcept
    : m_result(std::move(other.m_result)),
      m_columns(std::move(other.m_columns)),
      m_rowCount(std::exchange(other.m_rowCount, 0)),
      m_row(std::exchange(other.m_row, nullptr)),
      m_lengths(std::exchange(other.m_lengths, nullptr)),
      m_connection(std::exchange(other.m_connection, nullptr)) {}

// Assigning m_result frees any result set this object held before.
MySqlResult& MySqlResult::operator=(MySqlResult&& other) noexcept {
    if (this != &other) {
        m_result = std::move(other.m_result);
        m_columns = std::move(other.m_columns);
        m_rowCount = std::exchange(other.m_rowCount, 0);
        m_row = std::exchange(other.m_row, nullptr);
        m_lengths = std::exchange(other.m_lengths, nullptr);
        m_connection = std::exchange(other.m_connection, nullptr);
    }
    return *this;
}

// A stored result ends at the first null row. Only a streamed one asks the connection for
// mysql_errno, because there a null row may mean a lost connection as well as the end.
bool MySqlResult::Next() {
    if (!m_result) return false;
    m_row = mysql_fetch_row(m_result.get());
    m_lengths = m_row != nullptr ? mysql_fetch_lengths(m_result.get()) : nullptr;
    if (m_row != nullptr || m_connection == nullptr) return m_row != nullptr;
    // No row from a streamed result: the end, or the connection failed on the way.
    MYSQL* handle = m_connection->m_handle.get();
    // With no handle there is no error to read, so the rows simply end.
    const unsigned code = handle != nullptr ? mysql_errno(handle) : 0;
    if (code == 0) return false;
    std::string text = mysql_error(handle);
    // The result goes before the connection may be closed under it.
    m_result.reset();
    m_connection->ThrowError(std::move(text), code);
}

// A linear, case-insensitive search; if two columns share a name, the first one wins.
std::size_t MySqlResult::ColumnIndex(std::string_view column) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (EqualsIgnoreCase(m_columns[i], column)) return i;
    }
    // A table without the expected column must end the request with a clear error.
    throw MySqlError("Feltet " + std::string(column) + " finst ikkje i svaret frå databasen", 0);
}

// NULL and an empty string both give an empty view; use IsNull to tell them apart.
std::string_view MySqlResult::Value(std::string_view column) const {
    const std::size_t index = ColumnIndex(column);
    if (m_row == nullptr || m_lengths == nullptr) {
        throw MySqlError("Ingen gjeldande rad i svaret frå databasen", 0);
    }
    if (m_row[index] == nullptr) return {};
    // The lengths, not strlen: binary values may hold NUL bytes.
    return {m_row[index], m_lengths[index]};
}

// Throws before the first successful Next() and after Next() has returned false, because m_row is
// null then.
bool MySqlResult::IsNull(std::string_view column) const {
    const std::size_t index = ColumnIndex(column);
    if (m_row == nullptr) throw MySqlError("Ingen gjeldande rad i svaret frå databasen", 0);
    return m_row[index] == nullptr;
}

// Examples: " 42 " gives 42, "12.7" gives 12, "-3.9" gives -3, and "abc" or NULL gives the
// fallback.
long long MySqlResult::Integer(std::string_view column, long long fallback) const {
    if (IsNull(column)) return fallback;
    const std::string_view text = TrimBlanks(Value(column), kWhiteSpace);
    long long whole = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, whole);
    // from_chars stops at '.', so "12.7" fails the stop == end test and goes on to the double
    // path.
    if (error == std::errc() && stop == end && !text.empty()) return whole;
    // DECIMAL and floating columns: cut toward zero, as a C++ conversion would.
    double value = 0;
    if (!ParseDouble(text, value)) return fallback;
    const double cut = std::trunc(value);
    // The bounds are -2^63 and 2^63, the range of long long; converting a double outside it would
    // be undefined, so the fallback is returned instead.
    if (cut < -9223372036854775808.0 || cut >= 9223372036854775808.0) return fallback;
    return static_cast<long long>(cut);
}

// Uses the same trimming as Integer: "1e3" gives 1000, while "nan" or trailing text gives the
// fallback.
double MySqlResult::Number(std::string_view column, double fallback) const {
    if (IsNull(column)) return fallback;
    double value = 0;
    return ParseDouble(TrimBlanks(Value(column), kWhiteSpace), value) ? value : fallback;
}

// ---- MySqlConnection ----

void MySqlConnection::CloseHandle::operator()(st_mysql* handle) const { mysql_close(handle); }

// Every connection starts with a handle, so Escape works before Connect.
MySqlConnection::MySqlConnection() : m_handle(NewHandle()) {}

MySqlConnection::~MySqlConnection() = default;

// The registration is moved, so only one object unregisters the socket; the registry pointer and
// the group are plain copies.
MySqlConnection::MySqlConnection(MySqlConnection&& other) noexcept
    : m_handle(std::move(other.m_handle)),
      m_cancelRegistry(other.m_cancelRegistry),
      m_cancelGroup(other.m_cancelGroup),
      m_cancelRegistration(std::move(other.m_cancelRegistration)),
      m_connected(std::exchange(other.m_connected, false)),
      m_host(std::move(other.m_host)),
      m_database(std::move(other.m_database)),
      m_user(std::move(other.m_user)),
      m_tls(std::move(other.m_tls)) {}

// The registration is assigned before the handle, so the old registration is replaced while the
// old handle, and with it its descriptor, is still open.
MySqlConnection& MySqlConnection::operator=(MySqlConnection&& other) noexcept {
    if (this != &other) {
        m_cancelRegistration = std::move(other.m_cancelRegistration);
        m_cancelRegistry = other.m_cancelRegistry;
        m_cancelGroup = other.m_cancelGroup;
        m_handle = std::move(other.m_handle);
        m_connected = std::exchange(other.m_connected, false);
        m_host = std::move(other.m_host);
        m_database = std::move(other.m_database);
        m_user = std::move(other.m_user);
        m_tls = std::move(other.m_tls);
    }
    return *this;
}

// Close first drops any registration and supplies a fresh handle. Options are then set on that
// handle, followed by either a blocking connect (no registry) or the non-blocking steps.
void MySqlConnection::Connect(const std::string& host, const std::string& user,
                              const std::string& password, const std::string& database,
                              const std::string& unixSocket) {
    Close();
    // Close leaves m_handle null only if mysql_init failed; NewHandle then tries again and throws
    // bad_alloc on failure.
    if (!m_handle) m_handle.reset(NewHandle());
    m_host = host;
    m_user = user;
    m_database = database;

    MYSQL* handle = m_handle.get();
    const unsigned connectTimeout = kConnectTimeoutSeconds;
    const unsigned readWriteTimeout = kReadWriteTimeoutSeconds;
    // A server must never be able to ask for files from this machine (LOAD DATA LOCAL).
    const unsigned noLocalFiles = 0;
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &readWriteTimeout);
    mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &readWriteTimeout);
    mysql_options(handle, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    // TLS options apply only when a certificate or a CA is set, so a key alone is ignored; server
    // certificate verification is switched on only when a CA is given.
    if (!m_tls.certificate.empty() || !m_tls.ca.empty()) {
        const my_bool enforce = 1;
        if (!m_tls.certificate.empty())
            mysql_options(handle, MYSQL_OPT_SSL_CERT, m_tls.certificate.c_str());
        if (!m_tls.key.empty()) mysql_options(handle, MYSQL_OPT_SSL_KEY, m_tls.key.c_str());
        if (!m_tls.ca.empty()) {
            mysql_options(handle, MYSQL_OPT_SSL_CA, m_tls.ca.c_str());
            mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &enforce);
        }
        // Enforced in both cases, so the connect fails rather than falling back to an unencrypted
        // connection.
        mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &enforce);
    }

    // Checked before connecting, so a stopped registry or a cancelled group gets no new
    // connection; a cancel that comes later is caught through the registration.
    if (m_cancelRegistry != nullptr && m_cancelRegistry->Cancelled(m_cancelGroup))
        throw MySqlError("Dokumenttenaren stoggar; ingen ny tilkopling til databasen", 0);
    const HostAndPort where = SplitHostPort(host);
    // An empty database or socket path is passed as null, which the client library takes as none
    // given.
    const char* const name = database.empty() ? nullptr : database.c_str();
    const char* const socketPath = unixSocket.empty() ? nullptr : unixSocket.c_str();
    MYSQL* connected = nullptr;
    if (m_cancelRegistry == nullptr) {
        connected = mysql_real_connect(handle, where.host.c_str(), user.c_str(), password.c_str(),
                                       name, where.port, socketPath, 0);
    } else {
        // Step by step, so the socket is registered while the server is still being waited
        // for: a server that accepts and never answers cannot hold a stop either.
        mysql_options(handle, MYSQL_OPT_NONBLOCK, nullptr);
        int status = mysql_real_connect_start(&connected, handle, where.host.c_str(), user.c_str(),
                                              password.c_str(), name, where.port, socketPath, 0);
        // -1 matches a pass where no socket exists yet, so nothing is registered then. A new
        // socket number later replaces the earlier registration.
        int registered = -1;
        while (status != 0) {
            const int socket = mysql_get_socket(handle);
            if (socket != registered) {
                m_cancelRegistration = m_cancelRegistry->Register(socket, m_cancelGroup);
                registered = socket;
            }
            // Each step gets back the events that WaitForSocket saw; a status of 0 means the
            // connect has finished, whether it succeeded or failed.
            status = mysql_real_connect_cont(&connected, handle, WaitForSocket(handle, status));
        }
        // A failed connect leaves nothing to cancel; the registration is dropped before
        // ThrowLastError closes the handle.
        if (connected == nullptr) m_cancelRegistration.Reset();
    }
    if (connected == nullptr) ThrowLastError();
    m_connected = true;
    // The blocking path registers only here, once the socket exists; the non-blocking path has
    // usually registered already, unless no socket appeared during its loop.
    if (m_cancelRegistry != nullptr && !m_cancelRegistration.Active())
        m_cancelRegistration = m_cancelRegistry->Register(mysql_get_socket(handle), m_cancelGroup);
}

// The registration is reset first, so the socket is unregistered before mysql_close, run by the
// handle reset, closes its descriptor.
void MySqlConnection::Close() noexcept {
    m_cancelRegistration.Reset();
    m_connected = false;
    // A fresh handle, so Escape() and a new Connect() keep working; null only when out of
    // memory, and then both make their own.
    m_handle.reset(mysql_init(nullptr));
}

// With no handle, the text is empty and ThrowError puts in a generic text with number 0.
void MySqlConnection::ThrowLastError() {
    unsigned code = 0;
    std::string text;
    if (m_handle) {
        code = mysql_errno(m_handle.get());
        text = mysql_error(m_handle.get());
    }
    ThrowError(std::move(text), code);
}

// Any error while not connected, or a lost connection, closes the handle; a plain server error
// such as a bad statement leaves the connection usable.
void MySqlConnection::ThrowError(std::string text, unsigned code) {
    if (text.empty()) text = "Ukjend feil frå databasen";
    // A failed connect or a lost server leaves nothing to use: start over with a clean handle.
    if (!m_connected || ConnectionLost(code)) Close();
    throw MySqlError(std::move(text), code);
}

// Every text query passes through here; the length is passed explicitly, so the statement need not
// end in NUL.
void MySqlConnection::RunStatement(std::string_view statement) {
    if (!m_connected || !m_handle) throw MySqlError("Ikkje tilkopla databasen", 0);
    if (mysql_real_query(m_handle.get(), statement.data(), statement.size()) != 0) {
        ThrowLastError();
    }
}

// A CALL gives more than one result; the rest must be read or the next query fails.
void MySqlConnection::DiscardMoreResults() {
    // mysql_next_result returns 0 when another result is ready, a positive value on error, and a
    // negative value when there are no more results.
    MYSQL* handle = m_handle.get();
    while (mysql_more_results(handle)) {
        const int status = mysql_next_result(handle);
        if (status > 0) ThrowLastError();
        if (status < 0) break;
        MYSQL_RES* more = mysql_store_result(handle);
        // A result without rows, such as a CALL's final status, gives null with errno 0 and is
        // skipped; freeing null does nothing.
        if (more == nullptr && mysql_errno(handle) != 0) ThrowLastError();
        mysql_free_result(more);
    }
}

// Example: an UPDATE run through Query gives a null result set, field count 0 and errno 0, so it
// returns an empty result.
MySqlResult MySqlConnection::Query(std::string_view statement) {
    RunStatement(statement);
    MYSQL_RES* stored = mysql_store_result(m_handle.get());
    if (stored == nullptr) {
        // No result set: an error if the statement should have given one, or if reading it
        // failed (a lost connection may leave no field count to tell).
        if (mysql_field_count(m_handle.get()) != 0 || mysql_errno(m_handle.get()) != 0)
            ThrowLastError();
        DiscardMoreResults();
        return MySqlResult();
    }
    // The result is built before the extra results are discarded, so if that step throws, the
    // stored set is still freed by the result's destructor.
    MySqlResult result(stored, nullptr);
    DiscardMoreResults();
    return result;
}

// The extra results are not discarded here: the rows are still on the wire, and the connection can
// run nothing else until the result is read to its end or freed.
MySqlResult MySqlConnection::QueryStreamed(std::string_view statement) {
    RunStatement(statement);
    MYSQL_RES* started = mysql_use_result(m_handle.get());
    // A null result with errno 0 means the statement gave no result set.
    if (started == nullptr) {
        if (mysql_errno(m_handle.get()) != 0) ThrowLastError();
        return MySqlResult();
    }
    return MySqlResult(started, this);
}

// Example: an INSERT of three rows returns 3 from mysql_affected_rows, while a SELECT run here
// returns the number of rows it produced.
std::uint64_t MySqlConnection::Execute(std::string_view statement) {
    RunStatement(statement);
    std::uint64_t rows = 0;
    if (mysql_field_count(m_handle.get()) != 0) {
        // A statement that gave rows after all: read them away, report how many.
        MYSQL_RES* stored = mysql_store_result(m_handle.get());
        if (stored == nullptr) ThrowLastError();
        rows = mysql_num_rows(stored);
        mysql_free_result(stored);
    } else {
        rows = mysql_affected_rows(m_handle.get());
    }
    DiscardMoreResults();
    return rows;
}

void MySqlConnection::CloseStatement::operator()(st_mysql_stmt* statement) const {
    mysql_stmt_close(statement);
}

// The statement is closed before ThrowError, since ThrowError may close the connection the
// statement belongs to.
void MySqlConnection::ThrowStatementError(Statement& statement) {
    std::string text = mysql_stmt_error(statement.get());
    const unsigned code = mysql_stmt_errno(statement.get());
    statement.reset();
    ThrowError(std::move(text), code);
}

// The binds point into the strings in values and into lengths; both stay alive until
// mysql_stmt_execute has returned.
MySqlConnection::Statement MySqlConnection::RunBound(std::string_view statement,
                                                     const std::vector<std::string>& values) {
    if (!m_connected || !m_handle) throw MySqlError("Ikkje tilkopla databasen", 0);
    Statement prepared(mysql_stmt_init(m_handle.get()));
    if (!prepared) throw std::bad_alloc();
    if (mysql_stmt_prepare(prepared.get(), statement.data(), statement.size()) != 0)
        ThrowStatementError(prepared);
    // A count mismatch is caught before anything runs; the prepared statement is then closed by
    // its unique_ptr.
    if (mysql_stmt_param_count(prepared.get()) != values.size())
        throw MySqlError("Talet på verdiar passar ikkje til setninga", 0);
    std::vector<MYSQL_BIND> binds(values.size());
    std::vector<unsigned long> lengths(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        lengths[i] = values[i].size();
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        binds[i].buffer = const_cast<char*>(values[i].data());
        binds[i].buffer_length = lengths[i];
        binds[i].length = &lengths[i];
    }
    // A statement with no placeholders makes no bind call.
    if (!binds.empty() && mysql_stmt_bind_param(prepared.get(), binds.data()) != 0)
        ThrowStatementError(prepared);
    if (mysql_stmt_execute(prepared.get()) != 0) ThrowStatementError(prepared);
    return prepared;
}

std::uint64_t MySqlConnection::ExecuteBound(std::string_view statement,
                                            const std::vector<std::string>& values) {
    // The count is read while the statement is still open; the statement closes when prepared goes
    // out of scope.
    Statement prepared = RunBound(statement, values);
    return mysql_stmt_affected_rows(prepared.get());
}

MySqlConnection::BoundRows MySqlConnection::QueryBound(std::string_view statement,
                                                       const std::vector<std::string>& values) {
    // The rows are stored on the client with mysql_stmt_store_result and then copied into strings;
    // the statement closes on return.
    Statement prepared = RunBound(statement, values);
    MYSQL_STMT* handle = prepared.get();
    BoundRows result;
    const std::unique_ptr<MYSQL_RES, MySqlResult::FreeResult> fields(
        mysql_stmt_result_metadata(handle));
    // No metadata means the statement has no result set, and an empty BoundRows is returned,
    // unless an error is set.
    if (!fields) {
        if (mysql_stmt_errno(handle) != 0) ThrowStatementError(prepared);
        return result;
    }
    const unsigned count = mysql_num_fields(fields.get());
    const MYSQL_FIELD* field = mysql_fetch_fields(fields.get());
    for (unsigned i = 0; i < count; ++i) result.columns.emplace_back(field[i].name);
    if (mysql_stmt_store_result(handle) != 0) ThrowStatementError(prepared);

    // Each column into a buffer of its own; a longer value is fetched again whole.
    constexpr std::size_t kBufferSize = 1024;
    // Example: a 3000-byte value reports length 3000 and MYSQL_DATA_TRUNCATED; the loop below then
    // allocates 3000 bytes and reads the column again from offset 0.
    std::vector<std::string> buffers(count, std::string(kBufferSize, '\0'));
    std::vector<unsigned long> lengths(count);
    std::vector<my_bool> nulls(count);
    std::vector<MYSQL_BIND> binds(count);
    for (unsigned i = 0; i < count; ++i) {
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        binds[i].buffer = buffers[i].data();
        binds[i].buffer_length = kBufferSize;
        binds[i].length = &lengths[i];
        binds[i].is_null = &nulls[i];
    }
    if (count > 0 && mysql_stmt_bind_result(handle, binds.data()) != 0)
        ThrowStatementError(prepared);
    for (;;) {
        const int status = mysql_stmt_fetch(handle);
        if (status == MYSQL_NO_DATA) break;
        // Truncation is expected and is handled per column below; any other non-zero status is an
        // error.
        if (status != 0 && status != MYSQL_DATA_TRUNCATED) ThrowStatementError(prepared);
        std::vector<std::string> row(count);
        for (unsigned i = 0; i < count; ++i) {
            // A NULL stays an empty string.
            if (nulls[i]) continue;
            // lengths[i] holds the full length even when only the first kBufferSize bytes were
            // copied.
            if (lengths[i] <= kBufferSize) {
                row[i].assign(buffers[i].data(), lengths[i]);
                continue;
            }
            row[i].assign(lengths[i], '\0');
            MYSQL_BIND whole{};
            whole.buffer_type = MYSQL_TYPE_STRING;
            whole.buffer = row[i].data();
            whole.buffer_length = lengths[i];
            if (mysql_stmt_fetch_column(handle, &whole, i, 0) != 0) ThrowStatementError(prepared);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

// A row index past the end throws std::out_of_range from at(), not MySqlError.
const std::string& MySqlConnection::BoundRows::Value(std::size_t row,
                                                     std::string_view column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (EqualsIgnoreCase(columns[i], column)) return rows.at(row).at(i);
    throw MySqlError("Feltet " + std::string(column) + " finst ikkje i svaret frå databasen", 0);
}

// There is no trimming or decimal path, unlike MySqlResult::Integer: "12.7" and " 5" give the
// fallback, as does a NULL, which is stored as empty.
long long MySqlConnection::BoundRows::Integer(std::size_t row, std::string_view column,
                                              long long fallback) const {
    const std::string& text = Value(row, column);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value
                                                                                      : fallback;
}

// Without a handle, a temporary one is made for the escaping and closed on return.
std::string MySqlConnection::Escape(std::string_view text) const {
    std::unique_ptr<st_mysql, CloseHandle> spare;
    MYSQL* handle = m_handle.get();
    if (handle == nullptr) {
        spare.reset(NewHandle());
        handle = spare.get();
    }
    // Every byte becomes at most two, plus the terminating NUL.
    std::string escaped(text.size() * 2 + 1, '\0');
    const unsigned long length =
        mysql_real_escape_string(handle, escaped.data(), text.data(), text.size());
    // (unsigned long)-1 is mysql_real_escape_string's error return.
    if (length == static_cast<unsigned long>(-1)) {
        throw MySqlError("Teksten kunne ikkje gjerast trygg for databasen", 0);
    }
    // The string is cut to the written length, which drops the NUL and the unused room.
    escaped.resize(length);
    return escaped;
}

// Example: 50%_a\b becomes 50\%\_a\\b for LIKE, and Escape then doubles each backslash again for
// the string literal.
std::string MySqlConnection::EscapeLike(std::string_view text) const {
    // LIKE's own escape character comes first, then the string literal's escaping on top.
    std::string pattern;
    pattern.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_') pattern += '\\';
        pattern += c;
    }
    return Escape(pattern);
}

// ---- SplitHostPort ----

namespace {

// Example: "3307" gives 3307, while "", "0", "70000" and "33x" all give 3306.
unsigned ParsePort(std::string_view text) {
    unsigned port = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    if (error != std::errc() || stop != end || text.empty() || port == 0 || port > 65535) {
        return kDefaultPort;
    }
    return port;
}

}  // namespace

// Examples: "[::1]:3307" gives ::1 and 3307; "db:3307" gives db and 3307; "::1" has two colons, so
// it is all host with 3306; "[::1" has no ']', so the rest is taken as host.
HostAndPort SplitHostPort(const std::string& server) {
    const std::string_view text = TrimBlanks(server, kWhiteSpace);
    HostAndPort result;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            result.host = std::string(text.substr(1));
            return result;
        }
        result.host = std::string(text.substr(1, close - 1));
        const std::string_view rest = text.substr(close + 1);
        // Text after ']' that does not start with ':' is ignored, and the default port is kept.
        if (!rest.empty() && rest.front() == ':') result.port = ParsePort(rest.substr(1));
        return result;
    }
    const std::size_t colon = text.find(':');
    // More than one colon without brackets: a bare IPv6 address, no port.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
        result.host = std::string(text);
        return result;
    }
    result.host = std::string(text.substr(0, colon));
    result.port = ParsePort(text.substr(colon + 1));
    return result;
}

}  // namespace tavlesrv
