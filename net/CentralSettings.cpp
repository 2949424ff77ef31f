/*
 * Keeps a local settings store in step with a central MySQL database, separately for each company,
 * machine and user. DownloadSettings and UploadSettings both begin with ShowCentralWindow, which
 * connects through ConnectCentral and stores the company row matching the local Firma_Navn setting
 * in m_company; if there is no company, both stop. Download reads every parameter row before
 * touching anything local, then replaces the settings file with the company's stored copy and
 * writes the rows into the store. Upload sends the parameter changes and then the file itself
 * inside one transaction, and on any database error UploadFailed rolls it back.
 */
#include "net/CentralSettings.h"

#include <map>
#include <mutex>
#include <utility>

#include "base/FileIO.h"
#include "base/TextCodec.h"
#include "settings/PasswordScrambler.h"

namespace tavlesrv {

namespace {

// The rows of this company, machine and user (bound in that order).
constexpr const char* kOwnerCondition = "company=? AND machine=? AND user=?";

// The settings file's bytes as text for the server, and back. Every byte maps to one
// character and back, so a file comes back exactly as it was sent.
std::string FileBytesToText(const std::string& bytes) { return Cp1252ToUtf8(bytes); }
std::string TextToFileBytes(std::string_view text) { return Utf8ToCp1252(text); }

}  // namespace

CentralSettings::CentralSettings(CentralContext context) : m_context(std::move(context)) {}

CentralSettings::~CentralSettings() = default;

void CentralSettings::Log(const std::string& line) const {
    LogTo(m_context.log, line);
}

void CentralSettings::Verbose(const std::string& line) const {
    // Verbose lines are logged only when a callback is supplied and it currently returns true.
    if (m_context.verboseLogging && m_context.verboseLogging()) Log(line);
}

void CentralSettings::ShowStatus(const std::string& text, bool busy) {
    Log(text);
    if (m_context.view) m_context.view->ShowStatus(text, busy);
}

void CentralSettings::ShowCentralWindow() {
    if (m_context.view) m_context.view->ShowWindow();
    Log("SQLUNIT: Opnar SQL-vindauge");
    const std::string company = m_context.settings->GetSetting("Firma_Navn");
    ShowStatus("Connecting to Solbrekk, please wait .....", true);
    // Cleared first, so a failed connection, a failed query or a company name with no row all
    // leave no company, and the callers then stop.
    m_company.reset();
    if (!ConnectCentral()) {
        ShowStatus("Unable to connect to database server.", false);
        Log("SQLUNIT: FEIL, KAN IKKE KOBLE TIL DATABASE");
        return;
    }
    try {
        const MySqlConnection::BoundRows rows = m_db.QueryBound(
            "SELECT id, companyname, company_domain, inifile FROM company WHERE companyname=?",
            {company});
        // Only the first matching row is used.
        if (!rows.rows.empty()) m_company = Company{rows.Integer(0, "id"), rows.Value(0, "inifile")};
    } catch (const MySqlError&) {
        Log("FEIL: feil i henting av brukerdata");
        ShowStatus("Error retrieving user data", false);
    }
}

bool CentralSettings::ConnectCentral() {
    if (m_context.view && !m_context.view->IsShown()) m_context.view->ShowWindow();
    ShowStatus("Connectiong to server ...", true);
    // An open connection is reused as it is. The server, credentials and TLS files are chosen only
    // for a new connection.
    if (m_db.Connected()) {
        if (m_context.view) m_context.view->SetBusy(false);
        return true;
    }
    SettingsStore& settings = *m_context.settings;
    std::string user = m_context.builtInUser;
    std::string password = UnscramblePassword(m_context.builtInPasswordScrambled);
    std::string database = kCentralDatabase;
    const std::string configured = settings.GetSetting("SQLUNIT_server");
    // A first argument of "test" picks localhost but keeps the built-in user, password and
    // database. A configured server brings its own credentials from the settings. Otherwise
    // everything is built in.
    if (m_context.arguments.size() > 1 && m_context.arguments[1] == "test") {
        m_server = "localhost";
    } else if (!configured.empty()) {
        m_server = configured;
        user = settings.GetSetting("SQLUNIT_username");
        password = settings.GetSetting("SQLUNIT_password");
        database = settings.GetSetting("SQLUNIT_database");
        Log("SQLUNIT: server=" + m_server);
    } else {
        m_server = m_context.builtInServer;
    }
    if (m_context.useSslConnection) {
        const std::string etc = m_context.etcFolder ? m_context.etcFolder() : std::string();
        MySqlConnection::TlsOptions tls;
        // File names are appended to the etc folder text with no separator added.
        tls.certificate = etc + "solbrekk_cert.pem";
        tls.key = etc + "solbrekk_key.pem";
        // The server's certificate is always checked: against the CA beside them when there
        // is one, else against the system's store.
        std::string bytes;
        // ReadWholeFile returns an error value that is truthy on failure. So the CA file beside
        // the certificates is used when it can be read, and the system bundle otherwise.
        tls.ca = !ReadWholeFile(etc + "solbrekk_ca.pem", bytes) ? etc + "solbrekk_ca.pem"
                                                                : m_context.systemCaBundle;
        m_db.SetTls(std::move(tls));
    }
    Log("SQLUNIT: kobler til database");
    bool connected = false;
    try {
        m_db.Connect(m_server, user, password, database);
        connected = true;
    } catch (const MySqlError& error) {
        if (m_context.view) m_context.view->SetBusy(false);
        Log("FEIL: SQLUNIT: " + std::string(error.what()));
        // An unreachable server offers to quit the program; any other connection error only shows
        // a message. Either way false is returned, unless the program exits.
        if (error.ServerUnreachable()) {
            const bool quit = m_context.view != nullptr &&
                m_context.view->AskYesNo(
                    "Tilkoplinga til sentralserveren feila, kanskje fordi du ikkje har "
                    "nettverkssamband.\nVil du avslutte programmet?");
            // ShutdownPending only together with the end: a program left running with it
            // would serve every request with empty settings.
            if (quit && m_context.exitProgram) {
                settings.SetShutdownPending();
                m_context.exitProgram(1);
            }
        } else if (m_context.view) {
            m_context.view->ShowMessage("Kan ikkje kople til databasetenaren " + m_server +
                                        ".\nSjekk nettverkstilkoplinga.");
        }
    }
    if (m_context.view) m_context.view->SetBusy(false);
    return connected;
}

std::vector<std::string> CentralSettings::Owner() const {
    // Returned in the order kOwnerCondition binds them: company (the local Firma_Navn setting),
    // machine, user.
    return {m_context.settings->GetSetting("Firma_Navn"), m_context.computerName,
            m_context.currentUser};
}

bool CentralSettings::DownloadSettings() {
    ShowCentralWindow();
    if (!m_company) return false;
    SettingsStore& settings = *m_context.settings;

    // Everything is read from the server first: a failure half-way changes nothing here.
    std::vector<Parameter> parameters;
    try {
        const MySqlConnection::BoundRows rows = m_db.QueryBound(
            "SELECT category, parametername, parametervalue FROM userparameters WHERE " +
                std::string(kOwnerCondition) + " ORDER BY user,category,parametername",
            Owner());
        for (std::size_t row = 0; row < rows.rows.size(); ++row)
            parameters.push_back({rows.Value(row, "category"), rows.Value(row, "parametername"),
                                  rows.Value(row, "parametervalue")});
    } catch (const MySqlError& error) {
        Log("FEIL: SQLUNIT: " + std::string(error.what()));
        ShowStatus("Error retrieving user data", false);
        return false;
    }

    bool result = false;
    // The store stays locked until the method returns, across the file replacement and all
    // parameter writes.
    std::lock_guard lock(settings);
    // A settings file marked read-only is left as it is, as the settings store leaves it.
    if (settings.IsReadOnly() || settings.WritesNothing()) {
        const std::string path = settings.SettingsFile();
        Log("FEIL: Innstillingsfila " + path + " er skriveverna; innstillingane vart ikkje lasta ned");
        ShowStatus("The settings file " + path + " is read-only; nothing was downloaded.", false);
        return false;
    }
    if (!m_company->inifile.empty()) {
        settings.UpdateFile();
        const std::string path = settings.SettingsFile();
        if (const auto error = WriteFileAtomically(path, TextToFileBytes(m_company->inifile))) {
            Log("FEIL: Kan ikke skrive " + path + ": " + error.message());
            ShowStatus("Error downloading " + path, false);
            return false;
        }
        settings.CloseSettings();
        // Closing and reopening loads the new file into the store, so the stamps and the parameter
        // rows below go into it.
        settings.OpenSettings(path);
        ShowStatus("The settings have been downloaded.", true);
        result = true;
        settings.PutSetting("DownLoadDate", FormatDate(m_context.clock()));
        settings.PutSettingInt("DownLoadCount", settings.GetSettingInt("DownLoadCount") + 1);
        settings.SelectSection("FIRMA_SQL");
        // The FIRMA_SQL section's Password is set to the scrambled form of an empty string.
        settings.PutSetting("Password", ScramblePassword(""));
        settings.SelectStandardSection();
    } else {
        ShowStatus("There are no settings stored on the server.", false);
    }

    Log("Lastar ned alle innstillingane dine ...");
    ShowStatus("Downloading your settings ....", true);
    // The rows are written even when the server holds no file, but the result is then false. True
    // means only that the file itself was replaced.
    for (const Parameter& parameter : parameters)
        settings.WriteString(parameter.category, parameter.name, parameter.value);
    if (m_context.view) m_context.view->SetBusy(false);
    ShowStatus("The settings have been downloaded.", false);
    Log("Alle instillingane dine er lasta ned");
    return result;
}

void CentralSettings::UploadParameters(const std::string& fileBytes) {
    // Both maps are keyed by (category, parameter name). ids finds the rows to UPDATE; values is
    // what PlanParameterUpload compares against.
    std::map<std::pair<std::string, std::string>, long long> ids;
    StoredParameterValues values;
    const std::vector<std::string> owner = Owner();
    const MySqlConnection::BoundRows stored = m_db.QueryBound(
        "SELECT id, category, parametername, parametervalue FROM userparameters WHERE " +
            std::string(kOwnerCondition),
        owner);
    for (std::size_t row = 0; row < stored.rows.size(); ++row) {
        std::pair<std::string, std::string> name{stored.Value(row, "category"),
                                                 stored.Value(row, "parametername")};
        ids[name] = stored.Integer(row, "id");
        values[std::move(name)] = stored.Value(row, "parametervalue");
    }

    using Action = ParameterStep::Action;
    // Database errors are not caught here. They reach UploadSettings, which rolls the transaction
    // back.
    for (const ParameterStep& step : PlanParameterUpload(fileBytes, std::move(values))) {
        const std::string& category = step.category;
        if (step.action == Action::Category) {
            Verbose("PARAMETER: set kategori til " + category);
            continue;
        }
        const std::string& key = step.key;
        const std::string& value = step.value;
        if (step.cut)
            Log("PARAMETER: verdien til " + key + " er kutta til " +
                std::to_string(kParameterValueLength) + " teikn");
        // Password values are masked in the logs. Keep steps still have their truncation logged
        // above.
        const std::string shown = IsPasswordKey(key) ? "***" : value;
        if (step.action == Action::Keep) continue;
        if (step.action == Action::Update) {
            m_db.ExecuteBound("UPDATE userparameters SET parametervalue=? WHERE id=?",
                              {value, std::to_string(ids.at({category, key}))});
            Verbose("PARAMETER: set verdien " + key + "=" + shown);
        } else {
            m_db.ExecuteBound(
                "INSERT INTO userparameters (company, machine, user, category, parametername, "
                "parametervalue) VALUES (?, ?, ?, ?, ?, ?)",
                {owner[0], owner[1], owner[2], category, key, value});
            MySqlResult id = m_db.Query("SELECT LAST_INSERT_ID() AS id");
            id.Next();
            // The new row's id is recorded, so a later step for the same key can update that row.
            ids[{category, key}] = id.Integer("id");
            Verbose("PARAMETER: ny verdi " + key + "=" + shown);
        }
    }
}

void CentralSettings::UploadFailed(const std::string& reason, const std::string& message) {
    Log("FEIL: SQLUNIT: " + reason);
    // Rolls back before touching the view, so the message is shown only after the transaction is
    // undone.
    RollBack();
    if (m_context.view) {
        m_context.view->SetBusy(false);
        m_context.view->ShowMessage(message);
    }
}

bool CentralSettings::UploadSettings() {
    ShowCentralWindow();
    if (!m_company) return false;
    SettingsStore& settings = *m_context.settings;
    std::lock_guard lock(settings);
    const std::string path = settings.SettingsFile();

    Log("Lastar opp alle instillingane dine ...");
    std::string bytes;
    settings.UpdateFile();
    if (const auto error = ReadWholeFile(path, bytes)) {
        UploadFailed("Kan ikke lese " + path + ": " + error.message(), "Error uploading settings.");
        return false;
    }
    try {
        ShowStatus("Uploading all your settings ....", true);
        // The rows and the file of one upload go in together or not at all.
        m_db.Execute("START TRANSACTION");
        UploadParameters(bytes);
        ShowStatus("The settings have been uploaded.", false);
        Log("Ferdig å laste opp innstillingane dine");
    } catch (const MySqlError& error) {
        UploadFailed(error.what(), "Error uploading settings.");
        return false;
    }

    // UpLoadConnect is stamped and the file is read again, so the copy stored in the company row
    // carries this time. UpLoadDate and UpLoadCount are set only after COMMIT and stay local until
    // the next upload.
    settings.PutSetting("UpLoadConnect", FormatDateTime(m_context.clock()));
    settings.UpdateFile();
    if (const auto error = ReadWholeFile(path, bytes)) {
        UploadFailed("Kan ikke lese " + path + ": " + error.message(), "Error uploading " + path);
        return false;
    }
    try {
        m_db.ExecuteBound("UPDATE company SET inifile=? WHERE id=?",
                          {FileBytesToText(bytes), std::to_string(m_company->id)});
        m_db.Execute("COMMIT");
        // The cached copy changes only after the commit has succeeded.
        m_company->inifile = FileBytesToText(bytes);
    } catch (const MySqlError& error) {
        UploadFailed(error.what(), "Error uploading " + path);
        return false;
    }
    ShowStatus("The settings have been uploaded.", false);
    settings.PutSetting("UpLoadDate", FormatDateTime(m_context.clock()));
    settings.PutSettingInt("UpLoadCount", settings.GetSettingInt("UpLoadCount") + 1);
    return true;
}

void CentralSettings::RollBack() {
    // Errors are logged and swallowed, so UploadFailed always goes on to reset the view.
    try {
        m_db.Execute("ROLLBACK");
    } catch (const MySqlError& error) {
        // A lost connection has rolled the transaction back by itself.
        Log("FEIL: SQLUNIT: " + std::string(error.what()));
    }
}

void CentralSettings::CloseCentral() {
    // Closing also forgets the company. A later Download or Upload connects again and repeats the
    // company lookup.
    m_db.Close();
    m_company.reset();
    Log("SQLUNIT: lukkar databasen");
    if (m_context.view) m_context.view->SetBusy(false);
}

}  // namespace tavlesrv
