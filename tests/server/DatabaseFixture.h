#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "db/MySql.h"
#include "tests/support/TempDir.h"

namespace tavlesrv::test {

// A private database on the test server that scripts/db starts (its account may create
// "<name>_..." databases), made for each test and dropped after it, so test programs running
// side by side never share tables. Without the TAVLESRV_DB_* variables the tests are skipped.
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto port = Variable("TAVLESRV_DB_PORT");
        const auto user = Variable("TAVLESRV_DB_USER");
        const auto name = Variable("TAVLESRV_DB_NAME");
        if (!port || !user || !name) {
            GTEST_SKIP() << "No test database: TAVLESRV_DB_PORT, TAVLESRV_DB_USER and "
                            "TAVLESRV_DB_NAME are not set (scripts/test sets them)";
        }
        m_host = Variable("TAVLESRV_DB_HOST").value_or("127.0.0.1");
        m_port = *port;
        m_user = *user;
        m_password = Variable("TAVLESRV_DB_PASSWORD").value_or("");
        m_socket = Variable("TAVLESRV_DB_SOCKET").value_or("");
        static std::atomic<unsigned> counter{0};
        m_database = *name + "_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);

        try {
            MySqlConnection admin;
            admin.Connect(ServerAddress(), m_user, m_password, "");
            // A crashed earlier program with the same process id may have left it behind.
            admin.Execute("DROP DATABASE IF EXISTS " + QuotedDatabase());
            admin.Execute("CREATE DATABASE " + QuotedDatabase());
            m_created = true;
            m_runner = Connect();
        } catch (const MySqlError& error) {
            FAIL() << "Test database " << m_database << " on " << ServerAddress() << ": "
                   << error.what();
        }
    }

    void TearDown() override {
        m_runner.Close();
        if (!m_created) return;
        try {
            MySqlConnection admin;
            admin.Connect(ServerAddress(), m_user, m_password, "");
            admin.Execute("DROP DATABASE IF EXISTS " + QuotedDatabase());
        } catch (const MySqlError& error) {
            ADD_FAILURE() << "Dropping " << m_database << ": " << error.what();
        }
    }

    // A new connection on the private database, over TCP.
    MySqlConnection Connect() const {
        MySqlConnection connection;
        connection.Connect(ServerAddress(), m_user, m_password, m_database);
        return connection;
    }

    // A statement on the fixture's own connection; affected rows.
    std::uint64_t Run(std::string_view statement) { return m_runner.Execute(statement); }
    MySqlResult Select(std::string_view statement) { return m_runner.Query(statement); }

    // The demo's tables, empty: the schema the server is written against.
    void LoadDemoSchema() {
        std::string schema;
        for (const std::string& line :
             SplitLines(ReadFileBytes(TAVLESRV_SOURCE_DIR "/demo/schema.sql")))
            if (!line.starts_with("--")) schema += line + "\n";
        std::size_t start = 0;
        while (start < schema.size()) {
            std::size_t end = schema.find(';', start);
            if (end == std::string::npos) end = schema.size();
            const std::string statement = schema.substr(start, end - start);
            if (statement.find("CREATE") != std::string::npos) Run(statement);
            start = end + 1;
        }
    }

    std::string ServerAddress() const {
        const bool ipv6 = m_host.find(':') != std::string::npos;
        return (ipv6 ? "[" + m_host + "]" : m_host) + ":" + m_port;
    }
    const std::string& DatabaseName() const { return m_database; }
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }
    const std::string& Socket() const { return m_socket; }

private:
    static std::optional<std::string> Variable(const char* name) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') return std::nullopt;
        return std::string(value);
    }

    std::string QuotedDatabase() const {
        std::string quoted = "`";
        for (const char c : m_database) {
            quoted += c;
            if (c == '`') quoted += '`';
        }
        return quoted + "`";
    }

    std::string m_host;
    std::string m_port;
    std::string m_user;
    std::string m_password;
    std::string m_socket;
    std::string m_database;
    bool m_created = false;
    MySqlConnection m_runner;
};

}  // namespace tavlesrv::test
