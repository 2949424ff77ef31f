#pragma once

#include <string>
#include <string_view>

#include "server/HttpMessage.h"
#include "db/MySql.h"
#include "server/ServerLog.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// Where document data is stored, as one session read it from the settings.
struct DocumentStorage {
    bool SplitDocumentBlob = false;
    bool UseDocumentBlob = false;
};

// The database account as the settings give it (FIRMA_SQL), the password unscrambled.
struct DatabaseAccount {
    std::string host;
    std::string database;
    std::string user;
    std::string password;
    DocumentStorage storage;
};
DatabaseAccount ReadDatabaseAccount(SettingsStore& settings);

// One request's own database connection, from the account in FIRMA_SQL: opened on
// construction (OpenDatabaseSession), closed on every way out (CloseDatabaseSession).
// Never throws while opening; a failed connect is logged and the first query raises the
// client's error, which the listener answers with 500. What the session reads from the
// settings (the account, the storage flags) stays in the session: concurrent requests never
// see each other's values.
class DatabaseSession {
public:
    DatabaseSession(RequestContext& context, ServerLogger& logger, SettingsStore& settings);
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    MySqlResult Query(std::string_view statement);
    // Rows as they arrive, for lists of any length (see MySqlConnection::QueryStreamed).
    MySqlResult QueryStreamed(std::string_view statement);
    MySqlConnection& Connection() { return m_connection; }
    const std::string& Host() const { return m_host; }
    const std::string& Database() const { return m_database; }
    const DocumentStorage& Storage() const { return m_storage; }

private:
    ServerLogger& m_logger;
    MySqlConnection m_connection;
    std::string m_host;
    std::string m_database;
    std::string m_connectError;
    DocumentStorage m_storage;
};

// The request's credentials for links to documents, so a logged-in user or a user with a
// code stays so: "&amp;pwd=...&amp;user=...&amp;password=..." with URL-encoded values (a
// parameter can never put markup into a page); plain values look as they are.
std::string CredentialSuffix(const RequestContext& context);

}  // namespace tavlesrv
