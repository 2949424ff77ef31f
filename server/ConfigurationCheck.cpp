/*
 * Checks a configuration by running each step in a fixed order: the settings file, data root, HTTP
 * root, bindings, certificate file, then database. Each step appends Ok, Note or Fail findings to
 * m_findings, which Run clears first and returns as a copy. The steps read the settings through
 * the same routines a start uses (ReadPageRoots, ResolvePageRoots, ReadBindings, MakeTlsContext,
 * ReadDatabaseAccount) and test the file system with access and realpath. A caller hands the list
 * to AllHold to decide pass or fail, and prints each finding through Line.
 */
#include "server/ConfigurationCheck.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>

#include "server/CertificateMaker.h"
#include "server/DatabasePages.h"
#include "server/DatabaseSession.h"
#include "server/Listener.h"
#include "server/ListenerActivation.h"
#include "db/MySql.h"
#include "server/PageFrame.h"
#include "server/ServedFiles.h"

namespace tavlesrv {

namespace fs = std::filesystem;

namespace {

// Resolves symlinks, "." and ".." so that two spellings of one folder compare equal. An empty path
// stands for the current folder, and a path realpath cannot resolve gives an empty string.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.empty() ? "." : path.c_str(), resolved) ? std::string(resolved)
                                                                   : std::string();
}

// A missing path or a refused lookup is swallowed through the error_code and reads as false.
bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// "" when the access is allowed, else the system's reason.
std::string AccessProblem(const std::string& path, int mode) {
    // access tests with the process's real user and group IDs. errno is read straight away, before
    // another call can change it.
    if (::access(path.c_str(), mode) == 0) return {};
    return std::strerror(errno);
}

// The deepest folder of path that exists ("/" at worst).
std::string NearestExistingFolder(const std::string& path) {
    // Normalizing first removes "." and "..", so each parent_path step drops one real component.
    // The root has no relative path, which ends the loop. Example: "/srv/a/b" with only /srv
    // present gives /srv/a/b, then /srv/a, then /srv.
    fs::path folder = fs::absolute(path).lexically_normal();
    while (!IsFolder(folder.string()) && folder.has_relative_path()) folder = folder.parent_path();
    return folder.string();
}

std::string JoinList(const std::vector<std::string>& items) {
    std::string list;
    // Puts the separator only before items after the first: {"a", "b"} gives "a, b".
    for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
    return list;
}

}  // namespace

// Failure breaks out to the shared final return, so a kind outside the three cases also reads
// "FEIL: ".
std::string CheckFinding::Line() const {
    switch (kind) {
        case Kind::Ok:
            return "OK: " + text;
        case Kind::Note:
            return "MERK: " + text;
        case Kind::Failure:
            break;
    }
    return "FEIL: " + text;
}

// The TLS settings are taken by value and moved in. The settings, folders and log are held by
// reference and must outlive the check.
ConfigurationCheck::ConfigurationCheck(SettingsStore& settings, FolderRegistry& folders, Log& log,
                                       TlsSettings tls)
    : m_settings(settings), m_folders(folders), m_log(log), m_tls(std::move(tls)) {}

void ConfigurationCheck::Ok(std::string text) {
    m_findings.push_back({CheckFinding::Kind::Ok, std::move(text)});
}
void ConfigurationCheck::Note(std::string text) {
    m_findings.push_back({CheckFinding::Kind::Note, std::move(text)});
}
void ConfigurationCheck::Fail(std::string text) {
    m_findings.push_back({CheckFinding::Kind::Failure, std::move(text)});
}

// Notes never fail the check; only Failure findings count, and an empty list holds.
bool ConfigurationCheck::AllHold(const std::vector<CheckFinding>& findings) {
    for (const CheckFinding& finding : findings)
        if (finding.kind == CheckFinding::Kind::Failure) return false;
    return true;
}

// Clearing m_findings lets Run be called again without stale findings. The standard section is
// selected before any step reads a setting, and the order of the findings follows the order of
// these calls.
std::vector<CheckFinding> ConfigurationCheck::Run() {
    m_findings.clear();
    m_settings.SelectStandardSection();
    CheckSettingsFile();
    CheckDataRoot();
    CheckHttpRoot();
    CheckBindings();
    CheckCertificate();
    CheckDatabase();
    return m_findings;
}

// A missing or unreadable file ends the step with one failure. Otherwise every write problem is
// reported in turn, and Ok is given only when none was found.
void ConfigurationCheck::CheckSettingsFile() {
    const std::string file = m_settings.SettingsFile();
    if (m_settings.Unreadable()) {
        Fail("innstillingsfila " + file +
             " kan ikkje lesast eller er ikkje tekst, og ein start skriv ikkje over ho");
        return;
    }
    if (!m_settings.FileWasRead()) {
        Fail("innstillingsfila " + file +
             " finst ikkje; ein start lagar ho med standardverdiane, og då er tenaren av");
        return;
    }
    bool writable = true;
    if (m_settings.IsReadOnly()) {
        Fail("innstillingsfila " + file + " er skrivebeskytta, så ein start lagrar ikkje i ho");
        writable = false;
    } else if (const std::string problem = AccessProblem(file, W_OK); !problem.empty()) {
        Fail("innstillingsfila " + file + " kan ikkje skrivast av denne brukaren: " + problem);
        writable = false;
    }
    // A save writes a new file beside the old one and renames it over.
    const std::string folder = m_settings.SettingsFolder();
    // Creating and renaming an entry in a folder needs both write and search permission on it.
    if (const std::string problem = AccessProblem(folder, W_OK | X_OK); !problem.empty()) {
        Fail("mappa " + folder + " til innstillingsfila kan ikkje skrivast, så fila kan ikkje " +
             "lagrast: " + problem);
        writable = false;
    }
    if (writable) Ok("innstillingsfila " + file + " er lesen og kan skrivast");
}

void ConfigurationCheck::CheckDataRoot() {
    const PageRoots configured = ReadPageRoots(m_settings);
    const PageRoots resolved = ResolvePageRoots(configured, m_folders);
    const std::string folder = FolderOfRoot(resolved.DataRoot);
    // An unset root is only a note. A resolved root that differs from the configured one means the
    // resolver fell back to another folder, which is a failure.
    if (configured.DataRoot.empty()) {
        Note("datamappa (Doc_DATA_Server_root_folder) er ikkje sett; tenaren skriv sidene i " +
             folder);
    } else if (resolved.DataRoot != configured.DataRoot) {
        Fail("datamappa " + configured.DataRoot + " finst ikkje; tenaren skriv då sidene i " +
             folder);
    }

    // A folder that is not there passes if its nearest existing ancestor can take new entries.
    // Example: /var/tavle/data with only /var present tests /var for write and search.
    if (!IsFolder(folder)) {
        const std::string parent = NearestExistingFolder(folder);
        if (const std::string problem = AccessProblem(parent, W_OK | X_OK); !problem.empty())
            Fail("datamappa " + folder + " finst ikkje og kan ikkje lagast, for " + parent +
                 " kan ikkje skrivast: " + problem);
        else
            Ok("datamappa " + folder + " blir laga ved start");
        return;
    }
    if (const std::string problem = AccessProblem(folder, W_OK | X_OK); !problem.empty()) {
        Fail("datamappa " + folder + " kan ikkje skrivast: " + problem);
        return;
    }
    // Pages, pictures and document copies land directly in the folder: it must not be the
    // folder of the program's own files.
    std::vector<RootOverlapCandidate> own =
        OwnFolders(resolved.DataRoot, m_settings.SettingsFile(), m_log.LogFileName());
    own.push_back({"programmappa", FolderOfRoot(m_settings.ProgramPath())});
    // Compared by real path, so a symlink or a relative spelling of one of the program's own
    // folders is still caught.
    const std::string realFolder = RealPath(folder);
    std::vector<std::string> same;
    for (const RootOverlapCandidate& candidate : own) {
        // Entries labelled "datamappa" are left out; only the other own folders are compared with
        // the data folder.
        if (candidate.what == "datamappa") continue;
        if (RealPath(candidate.folder) == realFolder) same.push_back(candidate.what);
    }
    if (!same.empty()) {
        Fail("datamappa " + folder + " er same mappa som " + JoinList(same) +
             "; sidene og dokumenta tenaren skriv, hamnar då mellom filene til programmet");
        return;
    }
    Ok("datamappa " + folder + " finst og kan skrivast");
}

// Skipped entirely unless files are served. The order is: the root is set, exists, can be listed
// and entered (R_OK | X_OK), and holds none of the program's own folders as OverlappingRoots
// reports them.
void ConfigurationCheck::CheckHttpRoot() {
    if (!m_settings.GetSettingBool("Doc_HTTP_Server_serve_files")) {
        Ok("HTTP-rotmappa er ikkje i bruk (Doc_HTTP_Server_serve_files er av)");
        return;
    }
    const PageRoots configured = ReadPageRoots(m_settings);
    const std::string& root = configured.HttpRoot;
    if (root.empty()) {
        Fail("Doc_HTTP_Server_serve_files er på, men HTTP-rotmappa "
             "(Doc_HTTP_Server_root_folder) er ikkje sett");
        return;
    }
    // Unlike the data root, a missing HTTP root is a failure, not something a start creates.
    if (!IsFolder(root)) {
        Fail("HTTP-rotmappa " + root + " finst ikkje");
        return;
    }
    if (const std::string problem = AccessProblem(root, R_OK | X_OK); !problem.empty()) {
        Fail("HTTP-rotmappa " + root + " kan ikkje lesast: " + problem);
        return;
    }
    const PageRoots resolved = ResolvePageRoots(configured, m_folders);
    std::vector<RootOverlapCandidate> own =
        OwnFolders(resolved.DataRoot, m_settings.SettingsFile(), m_log.LogFileName());
    own.push_back({"programmappa", FolderOfRoot(m_settings.ProgramPath())});
    const std::vector<std::string> found = OverlappingRoots(root, own);
    if (!found.empty()) {
        Fail("HTTP-rotmappa " + root + " inneheld " + JoinList(found) +
             "; filene til programmet der blir ikkje sende ut");
        return;
    }
    Ok("HTTP-rotmappa " + root + " finst og kan lesast");
}

// A disabled listener is only a note: the bindings are still probed, so a later enable has been
// checked too. Each binding yields its own Ok or Fail.
void ConfigurationCheck::CheckBindings() {
    if (!m_settings.GetSettingBool("Doc_HTTP_Server_ENABLED"))
        Note("Doc_HTTP_Server_ENABLED er av: lyttaren startar ikkje med programmet");
    for (const Binding& binding : ReadBindings(m_settings)) {
        // An empty address is shown as "*". Example: a TLS binding with no address on port 443
        // reads "HTTPS-binding til IP-adresse *, port 443".
        const std::string what =
            std::string(binding.tls ? "HTTPS-" : "") + "binding til IP-adresse " +
            (binding.address.empty() ? std::string("*") : binding.address) + ", port " +
            std::to_string(binding.port);
        try {
            ProbeBinding(binding);
            Ok(what + " kan opnast");
            // Root may open it; the service's account may not.
            if (::geteuid() == 0 && binding.port > 0 && binding.port < 1024)
                Note("port " + std::to_string(binding.port) +
                     " er under 1024: tenesta tavlesrv treng då CAP_NET_BIND_SERVICE, sjå "
                     "tavlesrv(1)");
        } catch (const BindingError& error) {
            // The errno of the failed probe picks the hint: EADDRINUSE points at a running server,
            // and EACCES on a port from 1 to 1023 points at the missing capability.
            std::string text = what + " kan ikkje opnast: " + error.what();
            if (error.Code() == EADDRINUSE)
                text += " (porten er i bruk, kanskje av ein tenar som alt køyrer)";
            if (error.Code() == EACCES && binding.port > 0 && binding.port < 1024)
                text += " (ein port under 1024 treng CAP_NET_BIND_SERVICE, sjå tavlesrv(1))";
            Fail(text);
        }
    }
}

// Runs only when some binding uses TLS. MakeTlsContext builds the same context a start builds and
// reports warnings through the callback. A thrown error is the only finding and skips the expiry
// check, while warnings still let the expiry check run.
void ConfigurationCheck::CheckCertificate() {
    bool anyTls = false;
    for (const Binding& binding : ReadBindings(m_settings)) anyTls = anyTls || binding.tls;
    if (!anyTls) {
        if (m_settings.GetSettingBool("Doc_HTTP_UseSSL"))
            Note("Doc_HTTP_UseSSL er på, men Doc_HTTP_Server_PORT_SSL er ikkje over 0: "
                 "ingen HTTPS-binding");
        else
            Ok("HTTPS er ikkje i bruk");
        return;
    }
    std::vector<std::string> warnings;
    try {
        MakeTlsContext(m_tls, [&warnings](const std::string& line) { warnings.push_back(line); });
    } catch (const std::exception& error) {
        Fail(error.what());
        return;
    }
    // What only warns at a start fails here: no client could connect.
    constexpr std::string_view kWarning = "ÅTVARING: ";
    for (std::string warning : warnings) {
        // Fail adds "FEIL: " itself, so the start-time prefix is removed: "ÅTVARING: no key"
        // becomes "FEIL: no key".
        if (warning.starts_with(kWarning)) warning.erase(0, kWarning.size());
        Fail(warning);
    }
    if (warnings.empty()) {
        std::error_code ignored;
        // The error_code overload keeps absolute from throwing. If it fails, the path printed is
        // empty.
        Ok("TLS-fila " + fs::absolute(m_tls.certificateFile, ignored).string() +
           " har sertifikat, den private nøkkelen til det og CA-sertifikat");
    }
    CheckCertificateExpiry();
}

// kWarnAhead is 2,592,000 seconds. Dates are printed in UTC through gmtime_r, and the 16-byte
// buffer fits "YYYY-MM-DD" with its terminator.
void ConfigurationCheck::CheckCertificateExpiry() {
    // Each certificate of the file: when it ends, a warning a month ahead, a failure after.
    constexpr std::time_t kWarnAhead = 30 * 24 * 3600;
    const std::time_t now = std::time(nullptr);
    for (const CertificateExpiry& expiry : CertificateExpiries(m_tls.certificateFile)) {
        std::tm end{};
        gmtime_r(&expiry.notAfter, &end);
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &end);
        const std::string which = "sertifikatet «" + expiry.subject + "» i TLS-fila ";
        // notAfter equal to now already counts as expired.
        if (expiry.notAfter <= now) {
            Fail(which + "gjekk ut " + date);
        } else if (expiry.notAfter - now < kWarnAhead) {
            // Whole days are truncated: 200,000 seconds left gives 2, and less than a day gives 0.
            const long days = static_cast<long>((expiry.notAfter - now) / (24 * 3600));
            Note(which + "går ut " + date + ", om " + std::to_string(days) +
                 " dagar: lag nye med tavlesrv --make-certificates --force");
        } else {
            Ok(which + "gjeld til " + date);
        }
    }
}

// A failed connect is the only finding of this step. After a connect, each table PageTables names
// is probed on its own: every unreadable one gets its own failure, and the readable ones share one
// Ok line.
void ConfigurationCheck::CheckDatabase() {
    const DatabaseAccount account = ReadDatabaseAccount(m_settings);
    const std::string who =
        account.host + " database: " + account.database + " brukar: " + account.user;
    MySqlConnection connection;
    try {
        connection.Connect(account.host, account.user, account.password, account.database);
    } catch (const std::exception& error) {
        Fail("Greier ikkje å kople til " + who + ": " + error.what());
        return;
    }
    Ok("Tilkopla til MySQL-tenar " + who);

    // Stays 0 when the query fails or returns no row, and PageTables then gets 0 as the highest
    // id.
    std::int32_t highestId = 0;
    try {
        MySqlResult result = connection.Query("SELECT MAX(id) AS id FROM document");
        if (result.Next()) highestId = static_cast<std::int32_t>(result.Integer("id"));
    } catch (const MySqlError&) {
        // The table check below names the problem.
    }
    std::vector<std::string> readable;
    for (const std::string& table : PageTables(account.storage, highestId)) {
        try {
            // LIMIT 0 tests that the table exists and may be selected from without reading rows.
            // The backticks quote the name.
            connection.Query("SELECT 1 FROM `" + table + "` LIMIT 0");
            readable.push_back(table);
        } catch (const MySqlError& error) {
            Fail("tabellen " + table + " kan ikkje lesast: " + error.what());
        }
    }
    if (!readable.empty()) Ok("tabellane " + JoinList(readable) + " finst og kan lesast");
}

}  // namespace tavlesrv
