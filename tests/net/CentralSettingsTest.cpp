/*
 * Tests how settings move between the local store and a central MariaDB server. An upload writes
 * the whole settings file into the company row and each key into its own parameter row; a download
 * brings the file back. A global environment starts one private TLS server through the project's
 * db script, and creates the tables, an update-counting trigger and an account that needs a
 * certificate. Every fixture test empties the tables, inserts one company, and writes and opens a
 * code-page settings file. CentralSettings reaches everything outside through a CentralContext,
 * which the fixture fills with recorders, so tests read back log lines, statuses, questions and
 * exit codes. The last plain tests check line splitting and upload planning without a server.
 */
#include "net/CentralSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/TextCodec.h"
#include "settings/PasswordScrambler.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestCertificates.h"
#include "tests/settings/SettingsStoreFixture.h"

namespace tavlesrv::test {
namespace {

namespace fs = std::filesystem;

// The central server: a private MariaDB of its own, with TLS, started once for this program.
class CentralServer : public ::testing::Environment {
public:
    static inline std::string folder;
    static inline int port = 0;
    static inline std::string error;

    void SetUp() override {
        // The process id in the name keeps concurrent test programs apart. Leftovers from an
        // earlier run with the same id are removed first.
        folder = "/tmp/net-central-" + std::to_string(::getpid());
        fs::remove_all(folder);
        fs::create_directories(folder + "/certs");
        WriteTestCertificates(folder + "/certs");
        port = FreeLoopbackPort();
        const std::string certs = folder + "/certs/";
        // The script takes its settings from environment variables. The password holds a single
        // quote, so it is double-quoted for the shell. The server options hand it the test
        // certificates, and all output goes to start.log.
        const std::string command =
            "TAVLESRV_DB_PORT=" + std::to_string(port) +
            " TAVLESRV_DB_NAME=solbrekk TAVLESRV_DB_USER=sentral TAVLESRV_DB_PASSWORD=\"p'w\" "
            "TAVLESRV_DB_DATA= TAVLESRV_DB_SERVER_OPTIONS='--ssl-ca=" + certs + "ca.pem --ssl-cert=" +
            certs + "server.pem --ssl-key=" + certs + "server.key' " + TAVLESRV_SOURCE_DIR +
            "/scripts/db start " + folder + " >" + folder + "/start.log 2>&1";
        // A failure is kept in error instead of thrown, so that each fixture test fails with this
        // text in its own SetUp.
        if (std::system(command.c_str()) != 0) {
            error = "scripts/db start failed, see " + folder + "/start.log";
            return;
        }
        try {
            MySqlConnection root = Root();
            // Dropped and made again so each run starts without tables. solbrekk_tom is left
            // without tables for the test that expects them missing.
            root.Execute("DROP DATABASE IF EXISTS solbrekk");
            root.Execute("CREATE DATABASE solbrekk");
            root.Execute("CREATE DATABASE IF NOT EXISTS solbrekk_tom");
            root.Execute("GRANT ALL ON solbrekk_tom.* TO 'sentral'@'127.0.0.1'");
            root.Execute(
                "CREATE TABLE solbrekk.company (id INT AUTO_INCREMENT PRIMARY KEY, companyname "
                "VARCHAR(80), company_domain VARCHAR(64), inifile MEDIUMTEXT)");
            root.Execute(
                "CREATE TABLE solbrekk.userparameters (id INT AUTO_INCREMENT PRIMARY KEY, "
                "company VARCHAR(80), machine VARCHAR(45), user VARCHAR(80), category "
                "VARCHAR(45), parametername VARCHAR(80), parametervalue VARCHAR(255), prev_value "
                "VARCHAR(255), updated DATETIME, usertag INT)");
            // Counts the updates of each row.
            root.Execute(
                "CREATE TRIGGER solbrekk.counted BEFORE UPDATE ON solbrekk.userparameters FOR "
                "EACH ROW SET NEW.usertag = IFNULL(OLD.usertag, 0) + 1");
            // REQUIRE X509 makes this account connect only with a client certificate. It has no
            // password.
            root.Execute("CREATE USER IF NOT EXISTS 'tlsbruker'@'127.0.0.1' REQUIRE X509");
            root.Execute("GRANT ALL ON solbrekk.* TO 'tlsbruker'@'127.0.0.1'");
        } catch (const MySqlError& e) {
            error = e.what();
        }
    }

    void TearDown() override {
        // A failed start keeps its folder and logs for a look.
        const std::string command = std::string(TAVLESRV_SOURCE_DIR) + "/scripts/db stop " +
                                    folder + " >/dev/null 2>&1";
        // The folder goes only when the server stopped and the start had no error.
        if (std::system(command.c_str()) == 0 && error.empty()) fs::remove_all(folder);
    }

    // Connects as root over the socket inside the folder. Each call opens a new connection.
    static MySqlConnection Root() {
        MySqlConnection root;
        root.Connect("localhost", "root", "", "", folder + "/mysql.sock");
        return root;
    }
};

// Registered during static initialisation, so gtest runs SetUp once before every test and TearDown
// after them all.
const auto* const kCentral = ::testing::AddGlobalTestEnvironment(new CentralServer);

// Records each call, and answers every yes/no question with answer.
class RecordingCentralView : public CentralView {
public:
    bool shown = false;
    bool busy = false;
    bool answer = false;
    std::vector<std::string> statuses;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    bool IsShown() const override { return shown; }
    void ShowWindow() override { shown = true; }
    void ShowStatus(const std::string& text, bool isBusy) override {
        statuses.push_back(text);
        busy = isBusy;
    }
    void SetBusy(bool isBusy) override { busy = isBusy; }
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// A quote, a backslash and a non-ASCII letter: every statement and file line built from this name
// must escape it.
constexpr const char* kCompany = "Bakar O'Brien \\ Sønn AS";

class CentralSettingsTest : public SettingsStoreFixture {
protected:
    void SetUp() override {
        if (!CentralServer::error.empty()) GTEST_FAIL() << CentralServer::error;
        MySqlConnection root = CentralServer::Root();
        root.Execute("DELETE FROM solbrekk.company");
        root.Execute("DELETE FROM solbrekk.userparameters");
        // The company starts with an empty inifile, so nothing is stored on the server until a
        // test uploads.
        root.Execute("INSERT INTO solbrekk.company (companyname, inifile) VALUES ('" +
                     root.Escape(kCompany) + "', '')");
        // Lines before the first section, a section, letters of the code page.
        WriteFileBytes(IniPath(), Utf8ToCp1252("Laus=fyrst\r\n[STANDARD]\r\nFirma_Navn=" +
                                               std::string(kCompany) +
                                               "\r\nSQLUNIT_server=127.0.0.1:" +
                                               std::to_string(CentralServer::port) +
                                               "\r\nSQLUNIT_username=sentral\r\nSQLUNIT_password=p'w"
                                               "\r\nSQLUNIT_database=solbrekk\r\n[Øvrig]\r\n"
                                               "Tekst=blåbær 'sitat' \\ ende\r\nTom=\r\n"));
        // Opened only after the file bytes are written, so the store reads this content.
        store->OpenSettings(IniPath());
    }

    // verboseLogging is always on so every line reaches log. The clock is fixed so the download
    // date is predictable. arguments defaults to the program name alone.
    CentralSettings Central(std::vector<std::string> arguments = {"tavlesrv"}) {
        CentralContext context;
        context.settings = store.get();
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        context.verboseLogging = [] { return true; };
        context.etcFolder = [this] { return dir.folder() + "etc/"; };
        context.computerName = "PC-1";
        context.currentUser = "kari";
        context.arguments = std::move(arguments);
        context.view = &view;
        context.exitProgram = [this](int code) { exitCodes.push_back(code); };
        context.clock = [] { return DateTime{2026, 12, 13, 6, 30, 0}; };
        return CentralSettings(std::move(context));
    }

    static std::string One(const std::string& query) {
        MySqlConnection root = CentralServer::Root();
        MySqlResult rows = root.Query(query);
        return rows.Next() ? std::string(rows.Value(rows.Columns().front())) : "<none>";
    }

    bool Logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    RecordingCentralView view;
    std::vector<std::string> log;
    std::vector<int> exitCodes;
};

// After an upload, local edits and UpdateFile change the file; the download must then restore the
// uploaded bytes exactly. The password must appear in no log line.
TEST_F(CentralSettingsTest, UploadedSettingsComeBackByteForByte) {
    auto central = Central();
    ASSERT_TRUE(central.UploadSettings());
    const std::string uploaded = ReadFileBytes(IniPath());
    EXPECT_TRUE(Logged("SQLUNIT: server=127.0.0.1:" + std::to_string(CentralServer::port)));
    EXPECT_TRUE(Logged("PARAMETER: ny verdi Tekst=blåbær 'sitat' \\ ende"));
    EXPECT_EQ(view.statuses.back(), "The settings have been uploaded.");
    EXPECT_TRUE(Logged("PARAMETER: ny verdi SQLUNIT_password=***"));
    EXPECT_EQ(One("SELECT parametervalue FROM solbrekk.userparameters WHERE category='Øvrig' "
                  "AND parametername='Tekst' AND machine='PC-1' AND user='kari'"),
              "blåbær 'sitat' \\ ende");

    // Changed here afterwards, then fetched back.
    store->WriteString("Øvrig", "Tekst", "endra");
    store->WriteString("Nytt", "Ny", "1");
    ASSERT_TRUE(store->UpdateFile());
    ASSERT_NE(ReadFileBytes(IniPath()), uploaded);
    ASSERT_TRUE(central.DownloadSettings());
    EXPECT_EQ(ReadFileBytes(IniPath()), uploaded);
    EXPECT_EQ(store->ReadString("Øvrig", "Tekst", ""), "blåbær 'sitat' \\ ende");
    EXPECT_EQ(store->ReadString("FIRMA_SQL", "Password", "x"), ScramblePassword(""));
    EXPECT_EQ(store->GetSetting("DownLoadDate"), "13.12.2026");
    EXPECT_EQ(store->GetSettingInt("DownLoadCount"), 1);
    EXPECT_TRUE(Logged("Alle instillingane dine er lasta ned"));
    for (const auto& line : log) EXPECT_EQ(line.find("p'w"), std::string::npos) << line;
}

// The trigger adds one to usertag on each UPDATE. A tag of 1 on Tekst means exactly one update on
// the second upload. A NULL on Firma_Navn means its unchanged row was never updated. The count of
// 1 shows no duplicate was inserted.
TEST_F(CentralSettingsTest, AnUnchangedValueLeavesItsRowAlone) {
    auto central = Central();
    ASSERT_TRUE(central.UploadSettings());
    store->WriteString("Øvrig", "Tekst", "ny tekst");
    ASSERT_TRUE(central.UploadSettings());
    EXPECT_EQ(One("SELECT usertag FROM solbrekk.userparameters WHERE parametername='Tekst'"), "1");
    EXPECT_EQ(One("SELECT IFNULL(usertag, 'none') FROM solbrekk.userparameters WHERE "
                  "parametername='Firma_Navn'"),
              "none");
    EXPECT_EQ(One("SELECT COUNT(*) FROM solbrekk.userparameters WHERE parametername='Tekst'"), "1");
}

// With no file stored, the download reports failure, yet the parameter rows are still applied, so
// the local change reverts to the uploaded value.
TEST_F(CentralSettingsTest, WithoutSettingsOnTheServerOnlyTheParametersCome) {
    auto central = Central();
    ASSERT_TRUE(central.UploadSettings());
    CentralServer::Root().Execute("UPDATE solbrekk.company SET inifile=''");
    store->WriteString("Øvrig", "Tekst", "lokal");
    EXPECT_FALSE(central.DownloadSettings());
    EXPECT_TRUE(Logged("There are no settings stored on the server."));
    EXPECT_EQ(store->ReadString("Øvrig", "Tekst", ""), "blåbær 'sitat' \\ ende");
}

// A company name not in the table stops both directions before any row or file is touched.
TEST_F(CentralSettingsTest, AnUnknownCompanyTransfersNothing) {
    store->PutSetting("Firma_Navn", "Ukjent AS");
    const std::string before = ReadFileBytes(IniPath());
    auto central = Central();
    EXPECT_FALSE(central.UploadSettings());
    EXPECT_FALSE(central.DownloadSettings());
    EXPECT_EQ(One("SELECT COUNT(*) FROM solbrekk.userparameters"), "0");
    EXPECT_EQ(ReadFileBytes(IniPath()), before);
}

// Both blocks share one view and log. The second block's single question therefore shows that the
// first block asked none.
TEST_F(CentralSettingsTest, ConnectionFailures) {
    {
        SCOPED_TRACE("wrong password");
        // A refused login gives one message naming the server address and never calls exitProgram.
        // The wrong password must not reach the log.
        store->PutSetting("SQLUNIT_password", "galt");
        auto central = Central();
        EXPECT_FALSE(central.DownloadSettings());
        EXPECT_EQ(view.messages.size(), 1u);
        EXPECT_NE(view.messages.at(0).find("127.0.0.1:"), std::string::npos);
        EXPECT_TRUE(Logged("SQLUNIT: FEIL, KAN IKKE KOBLE TIL DATABASE"));
        EXPECT_EQ(view.statuses.back(), "Unable to connect to database server.");
        EXPECT_TRUE(exitCodes.empty());
        for (const auto& line : log) EXPECT_EQ(line.find("galt"), std::string::npos) << line;
    }
    {
        SCOPED_TRACE("no server; the user chooses to end the program");
        // Port 1 refuses connections. Answering yes ends the program with code 1 and marks a
        // shutdown pending in the store.
        store->PutSetting("SQLUNIT_server", "127.0.0.1:1");
        view.answer = true;
        auto central = Central();
        EXPECT_FALSE(central.ConnectCentral());
        EXPECT_EQ(view.questions.size(), 1u);
        EXPECT_EQ(exitCodes, std::vector<int>{1});
        EXPECT_TRUE(store->ShutdownPending());
    }
}

// Without exitProgram in the context, the yes answer leaves no shutdown pending and the settings
// unchanged.
TEST_F(CentralSettingsTest, WithoutAWayToEndTheProgramNothingIsPending) {
    store->PutSetting("SQLUNIT_server", "127.0.0.1:1");
    view.answer = true;
    CentralContext context;
    context.settings = store.get();
    context.view = &view;
    CentralSettings central(std::move(context));
    EXPECT_FALSE(central.ConnectCentral());
    EXPECT_EQ(view.questions.size(), 1u);
    EXPECT_FALSE(store->ShutdownPending());
    EXPECT_EQ(store->GetSetting("Firma_Navn"), kCompany);
}

// Each "ø" is two bytes, so the column's 255-character cut must land on a sequence boundary. The
// company file keeps the full value.
TEST_F(CentralSettingsTest, ALongValueIsCutAndAFailedUploadChangesNothing) {
    // 300 characters of two bytes each: cut at 255 characters, never inside one.
    std::string longValue;
    for (int i = 0; i < 300; ++i) longValue += "ø";
    store->WriteString("Øvrig", "Lang", longValue);
    auto central = Central();
    ASSERT_TRUE(central.UploadSettings());
    std::string cut;
    for (int i = 0; i < 255; ++i) cut += "ø";
    EXPECT_EQ(One("SELECT parametervalue FROM solbrekk.userparameters WHERE parametername='Lang'"),
              cut);
    EXPECT_TRUE(Logged("PARAMETER: verdien til Lang er kutta til 255 teikn"));
    EXPECT_NE(One("SELECT inifile FROM solbrekk.company").find(longValue), std::string::npos);
    const std::string rows = One("SELECT COUNT(*) FROM solbrekk.userparameters");
    const std::string file = One("SELECT inifile FROM solbrekk.company");

    // A key the table cannot hold fails the upload after rows that went before it: none of
    // them stays, nor does the file.
    store->WriteString("Øvrig", "Tekst", "endra");
    store->WriteString("Øvrig", "Ny", "1");
    // A 100-character key is longer than the parametername column. The upload fails and takes back
    // the rows written before it, leaving the counts, the Tekst row and the stored file as they
    // were.
    store->WriteString("Øvrig", std::string(100, 'k'), "for lang nøkkel");
    EXPECT_FALSE(central.UploadSettings());
    EXPECT_EQ(view.messages, std::vector<std::string>{"Error uploading settings."});
    EXPECT_EQ(One("SELECT COUNT(*) FROM solbrekk.userparameters"), rows);
    EXPECT_EQ(One("SELECT parametervalue FROM solbrekk.userparameters WHERE parametername='Tekst'"),
              "blåbær 'sitat' \\ ende");
    EXPECT_EQ(One("SELECT inifile FROM solbrekk.company"), file);
}

TEST_F(CentralSettingsTest, AReadOnlySettingsFileIsNotDownloadedOver) {
    auto central = Central();
    ASSERT_TRUE(central.UploadSettings());
    store->WriteString("Øvrig", "Tekst", "lokal");
    ASSERT_TRUE(store->UpdateFile());
    const std::string before = ReadFileBytes(IniPath());
    // Write permission is taken away for the download, then given back before the checks.
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(central.DownloadSettings());
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFileBytes(IniPath()), before);
    EXPECT_EQ(store->ReadString("Øvrig", "Tekst", ""), "lokal");
    EXPECT_EQ(view.statuses.back(),
              "The settings file " + IniPath() + " is read-only; nothing was downloaded.");
}

// This database grants access but has no tables, so fetching user data fails and the file stays as
// it was.
TEST_F(CentralSettingsTest, AServerWithoutTheTablesIsAnErrorRetrievingUserData) {
    store->PutSetting("SQLUNIT_database", "solbrekk_tom");
    const std::string before = ReadFileBytes(IniPath());
    auto central = Central();
    EXPECT_FALSE(central.DownloadSettings());
    EXPECT_TRUE(Logged("FEIL: feil i henting av brukerdata"));
    EXPECT_EQ(view.statuses.back(), "Error retrieving user data");
    EXPECT_EQ(ReadFileBytes(IniPath()), before);
}

TEST_F(CentralSettingsTest, TheClientCertificateFromTheEtcFolder) {
    store->PutSetting("SQLUNIT_username", "tlsbruker");
    store->PutSetting("SQLUNIT_password", "");
    {
        SCOPED_TRACE("without TLS the account is refused");
        auto central = Central();
        EXPECT_FALSE(central.ConnectCentral());
    }
    fs::create_directories(dir.path() / "etc");
    const std::string certs = CentralServer::folder + "/certs/";
    // The client certificate and key are picked up from the etc folder under these names.
    fs::copy_file(certs + "client.pem", dir.folder() + "etc/solbrekk_cert.pem");
    fs::copy_file(certs + "client.key", dir.folder() + "etc/solbrekk_key.pem");
    // The server's certificate is checked against the CA beside the client's, or else the
    // system's store, which does not know the test's CA: never not at all.
    struct Case {
        const char* why;
        bool caBeside;
        std::string systemStore;
        bool connects;
    };
    // The first case uses a missing system store, so only the CA beside the certificate can make
    // it connect.
    const Case cases[] = {
        {"the CA beside the certificate", true, "/nonexistent/ca.pem", true},
        {"the system's store without the test's CA", false, "/etc/ssl/certs/ca-certificates.crt",
         false},
        {"a system store that holds it", false, certs + "ca.pem", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Removing first clears the previous case's CA file; a missing file is no error here.
        fs::remove(dir.folder() + "etc/solbrekk_ca.pem");
        if (c.caBeside) fs::copy_file(certs + "ca.pem", dir.folder() + "etc/solbrekk_ca.pem");
        CentralContext context;
        context.settings = store.get();
        context.etcFolder = [this] { return dir.folder() + "etc/"; };
        context.useSslConnection = true;
        context.systemCaBundle = c.systemStore;
        context.view = &view;
        CentralSettings central(std::move(context));
        // Showing the window connects and looks the company up. HasCompany is therefore true only
        // when the TLS connection succeeded.
        central.ShowCentralWindow();
        EXPECT_EQ(central.HasCompany(), c.connects);
    }
}

TEST(SettingsFileLinesTest, SectionsKeysAndSkippedLines) {
    // Lines without "=" or with an empty key are dropped. A "[Ein]" line gives an entry with an
    // empty key. The value is split at the first "=". An unclosed "[" still gives an entry, and it
    // and the key after it fall under STANDARD. A bare "\n" ends a line as CR LF does.
    const auto lines = SettingsFileLines("Laus=fyrst\r\nutan likskap\r\n=tom\r\n[Ein]\r\n"
                                         "a=1=2\r\n[Open\nb=\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].category, "");
    EXPECT_EQ(lines[0].key, "Laus");
    EXPECT_EQ(lines[1].category, "Ein");
    EXPECT_EQ(lines[1].key, "");
    EXPECT_EQ(lines[2].key, "a");
    EXPECT_EQ(lines[2].value, "1=2");
    EXPECT_EQ(lines[3].category, "STANDARD");
    EXPECT_EQ(lines[4].category, "STANDARD");
    EXPECT_EQ(lines[4].key, "b");
    EXPECT_EQ(lines[4].value, "");
}

// Which rows an upload writes, planned without a server: a key met twice is compared with
// what its first line left, a value too long for the column is cut on a character boundary.
TEST(PlanParameterUploadTest, StepsAgainstTheStoredRows) {
    using Action = tavlesrv::ParameterStep::Action;
    // 256 characters, one more than the column's 255.
    const std::string longValue = std::string(254, 'x') + "\xe6\xf8";  // 256 characters in Windows-1252
    const std::string file = "[A]\r\nsame=1\r\nchanged=2\r\nnew=3\r\nnew=3\r\nnew=4\r\n[B]\r\nlong=" +
                             longValue + "\r\n";
    // "same" matches its stored value and is kept. "changed" differs and is updated.
    const tavlesrv::StoredParameterValues stored{{{"A", "same"}, "1"}, {{"A", "changed"}, "1"}};
    struct Expected {
        Action action;
        const char* category;
        const char* key;
        std::string value;
        bool cut;
    };
    // Each section opens with a Category step. The second "new=3" is compared with what the first
    // left, so it is kept, and "new=4" then updates it. The long value keeps 254 x's and one
    // two-byte sequence, and is marked cut.
    const Expected expected[] = {
        {Action::Category, "A", "", "", false},
        {Action::Keep, "A", "same", "1", false},
        {Action::Update, "A", "changed", "2", false},
        {Action::Insert, "A", "new", "3", false},
        {Action::Keep, "A", "new", "3", false},
        {Action::Update, "A", "new", "4", false},
        {Action::Category, "B", "", "", false},
        {Action::Insert, "B", "long", std::string(254, 'x') + "\xc3\xa6", true},
    };
    const auto steps = tavlesrv::PlanParameterUpload(file, stored);
    ASSERT_EQ(steps.size(), std::size(expected));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].action, expected[i].action);
        EXPECT_EQ(steps[i].category, expected[i].category);
        EXPECT_EQ(steps[i].key, expected[i].key);
        EXPECT_EQ(steps[i].value, expected[i].value);
        EXPECT_EQ(steps[i].cut, expected[i].cut);
    }
}

TEST_F(CentralSettingsTest, TheTestArgumentConnectsToLocalhost) {
    // The "test" argument replaces the configured server with localhost, so the configured address
    // is never logged.
    auto central = Central({"tavlesrv", "test"});
    central.ConnectCentral();
    EXPECT_EQ(central.Server(), "localhost");
    EXPECT_FALSE(Logged("SQLUNIT: server=127.0.0.1:" + std::to_string(CentralServer::port)));
}

}  // namespace
}  // namespace tavlesrv::test
