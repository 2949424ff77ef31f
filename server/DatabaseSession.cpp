#include "server/DatabaseSession.h"

#include "base/StringUtils.h"
#include "settings/PasswordScrambler.h"
#include "settings/SettingsSectionGuard.h"

namespace tavlesrv {

DatabaseAccount ReadDatabaseAccount(SettingsStore& settings) {
    DatabaseAccount account;
    // One state of the store for the six reads; the section switch is this thread's own.
    const SettingsSectionGuard section(settings, "FIRMA_SQL");
    account.user = settings.GetSetting("Username");
    account.password = UnscramblePassword(settings.GetSetting("Password"));
    account.database = settings.GetSetting("Database");
    account.host = settings.GetSetting("Servername");
    account.storage.SplitDocumentBlob = settings.GetSettingBool("Split_Document_Blob");
    account.storage.UseDocumentBlob = settings.GetSettingBool("Use_Document_Blob");
    return account;
}

DatabaseSession::DatabaseSession(RequestContext& context, ServerLogger& logger,
                                 SettingsStore& settings)
    : m_logger(logger) {
    DatabaseAccount account = ReadDatabaseAccount(settings);
    const std::string user = std::move(account.user);
    const std::string password = std::move(account.password);
    m_database = std::move(account.database);
    m_host = std::move(account.host);
    m_storage = account.storage;
    const std::string who = m_host + " database: " + m_database + " brukar: " + user;
    // A stop of the listener cancels this request's database calls.
    // A stop of the listener, or this request's deadline, cancels its database calls.
    m_connection.SetCancelRegistry(context.Request.databaseCalls, context.Request.databaseGroup);
    try {
        m_connection.Connect(m_host, user, password, m_database);
        m_logger.ServerLog(0, "Tilkopla til MySQL-tenar " + who);
    } catch (const std::exception& error) {
        m_connectError = error.what();
        m_logger.ServerLog(0, "Greier ikkje å kople til " + who);
    }
    context.LoggedIn = context.User == user && context.Password == password;
    // Naming an account and missing it is a guess; a visitor with no credentials is not.
    if (!context.LoggedIn && !(context.User.empty() && context.Password.empty()))
        context.WrongGuess = true;
}

DatabaseSession::~DatabaseSession() {
    m_connection.Close();
    m_logger.ServerLog(0, "MySQL-tenaren " + m_host + " er fråkopla");
}

MySqlResult DatabaseSession::Query(std::string_view statement) {
    // The client's own error of the failed connect is the clearest answer.
    if (!m_connection.Connected() && !m_connectError.empty()) throw MySqlError(m_connectError, 0);
    return m_connection.Query(statement);
}

MySqlResult DatabaseSession::QueryStreamed(std::string_view statement) {
    if (!m_connection.Connected() && !m_connectError.empty()) throw MySqlError(m_connectError, 0);
    return m_connection.QueryStreamed(statement);
}

std::string CredentialSuffix(const RequestContext& context) {
    std::string suffix;
    if (!context.Pwd.empty()) suffix += "&amp;pwd=" + UrlEncode(context.Pwd);
    if (!context.User.empty()) suffix += "&amp;user=" + UrlEncode(context.User);
    if (!context.Password.empty()) suffix += "&amp;password=" + UrlEncode(context.Password);
    return suffix;
}

}  // namespace tavlesrv
