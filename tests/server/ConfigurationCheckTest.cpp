/*
 * Runs the startup configuration check end to end against real files, folders, sockets and a
 * private database, then compares the finding lines it produces. Each test writes a CRLF settings
 * file and a TLS file into a temporary work folder and makes that folder the process's current
 * folder. It then builds a read-only StartupConfiguration and runs ConfigurationCheck over the
 * settings, folders and log that the configuration read. The failing cases take a snapshot of the
 * whole temporary tree before and after the check, which shows that the check changed nothing on
 * disk.
 */
#include "server/ConfigurationCheck.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"
#include "base/UniqueFd.h"
#include "settings/StartupConfiguration.h"
#include "tests/server/DatabaseFixture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// A socket listening on a port of 127.0.0.1 the kernel chose.
UniqueFd ListeningSocket(int& port) {
    // Port 0 is left in address by its value-initialisation, so bind lets the kernel pick a free
    // port. getsockname then reads the chosen port back into the same address. On any failure an
    // empty UniqueFd is returned and port keeps its old value.
    UniqueFd socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname needs length preset to the buffer size and may shrink it.
    socklen_t length = sizeof address;
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), 1) != 0 ||
        ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return UniqueFd{};
    // sin_port is in network byte order, so ntohs converts it before it is reported.
    port = ntohs(address.sin_port);
    return socket;
}

// The socket returned here is dropped at once, which closes it and frees the port again. The check
// can bind the port later, though nothing reserves it in between. When ListeningSocket fails, the
// result is 0.
int FreePort() {
    int port = 0;
    ListeningSocket(port);
    return port;
}

// Every file and folder below root with its mode and content.
std::map<std::string, std::string> TreeSnapshot(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // symlink_status records a link's own mode rather than its target's. The mode is stored as
        // a number, so a chmod alone changes the snapshot.
        const auto perms = static_cast<unsigned>(entry.symlink_status().permissions());
        std::string state = std::to_string(perms);
        // Folders carry only their mode, while files carry their mode plus their bytes. Any entry
        // that is created, removed, rechmodded or rewritten therefore changes the map.
        if (entry.is_regular_file()) state += " " + ReadFileBytes(entry.path());
        tree[entry.path().string()] = state;
    }
    return tree;
}

// Reduces findings to their printed lines so whole results can be compared with EXPECT_EQ.
std::vector<std::string> Lines(const std::vector<CheckFinding>& findings) {
    std::vector<std::string> lines;
    for (const CheckFinding& finding : findings) lines.push_back(finding.Line());
    return lines;
}

class ConfigurationCheckTest : public test::DatabaseFixture {
protected:
    // Members are initialised in declaration order, so m_dir exists before m_root is taken from
    // it. Every path below is built by appending names straight onto m_root.
    ConfigurationCheckTest()
        : m_root(m_dir.folder()),
          m_work(m_root + "work/"),
          m_appData(m_root + "appdata"),
          m_environment([this](const std::string& name) -> std::optional<std::string> {
              if (name == "APPDATA") return m_appData;
              if (name == "USERPROFILE") return m_root + "profile";
              if (name == "USERNAME") return std::string("tavle");
              return std::nullopt;
          }) {}

    void SetUp() override {
        DatabaseFixture::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so this
        // SetUp must check and stop here too.
        if (IsSkipped() || HasFatalFailure()) return;
        LoadDemoSchema();
        // appdata is not among the folders made here. That lets
        // OnlyNotesForWhatAStartDealsWithByItself show that the check never creates it.
        for (const char* folder : {"work", "data", "www", "profile"})
            fs::create_directories(m_root + folder);
        // The old folder is saved before the change. TearDown restores it only when it is
        // non-empty, which is not the case when SetUp returned early.
        m_previousFolder = fs::current_path();
        // The certificate file and the working folder are where a start finds them.
        fs::current_path(m_work);

        // The keys are independent of each other. m_otherKey is regenerated by the mismatched-key
        // case, which writes it beside the server certificate.
        m_caKey.reset(EVP_EC_gen("P-256"));
        m_serverKey.reset(EVP_EC_gen("P-256"));
        m_otherKey.reset(EVP_EC_gen("P-256"));
        // The CA is made without an issuer; the server certificate for "localhost" is issued by
        // m_ca and signed with m_caKey.
        m_ca = test::MakeCertificate(m_caKey.get(), "Test CA", nullptr, nullptr, true, 1);
        m_server = test::MakeCertificate(m_serverKey.get(), "localhost", m_ca.get(),
                                         m_caKey.get(), false, 2);
        // The default TLS file holds the server certificate, its matching key and the CA
        // certificate.
        WriteCertificateFile(m_serverKey.get(), true);

        // Both ports come from FreePort, so the HTTP and HTTPS binding lines can open them. Being
        // a std::map, m_standard is written out in key order.
        m_standard = {{"Doc_HTTP_Server_ENABLED", "1"},
                      {"Doc_HTTP_Server_IP", "127.0.0.1"},
                      {"Doc_HTTP_Server_PORT", std::to_string(FreePort())},
                      {"Doc_HTTP_UseSSL", "1"},
                      {"Doc_HTTP_Server_IP_SSL", "127.0.0.1"},
                      {"Doc_HTTP_Server_PORT_SSL", std::to_string(FreePort())},
                      {"Doc_HTTP_Server_serve_files", "1"},
                      {"Doc_HTTP_Server_root_folder", m_root + "www/"},
                      {"Doc_DATA_Server_root_folder", m_root + "data/"}};
        // The FIRMA_SQL section points at the fixture's private database, so the connection and
        // table lines run against the demo schema.
        m_account = {{"Servername", ServerAddress()},
                     {"Database", DatabaseName()},
                     {"Username", User()},
                     {"Password", Password()}};
    }

    void TearDown() override {
        // Restoring the current folder comes before the base TearDown, so the temporary tree is no
        // longer the process's current folder when it goes away.
        if (!m_previousFolder.empty()) fs::current_path(m_previousFolder);
        DatabaseFixture::TearDown();
    }

    // A certificate's last day as the check names it.
    static std::string EndDate(X509* cert) {
        // Converts the certificate's notAfter time to a calendar date. The 16-byte buffer fits
        // "YYYY-MM-DD" and its terminator.
        std::tm end{};
        ASN1_TIME_to_tm(X509_get0_notAfter(cert), &end);
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &end);
        return date;
    }

    // Taking the key as a parameter lets a case pair the server certificate with another key;
    // withCa false leaves the CA certificate out.
    void WriteCertificateFile(EVP_PKEY* key, bool withCa) {
        WriteFileBytes(m_work + "mycert.pem", test::Pem(m_server.get()) + test::Pem(key) +
                                                  (withCa ? test::Pem(m_ca.get()) : ""));
    }

    void WriteSettings() {
        // Rewrites the whole file from both maps each time, using CRLF line ends, so a case's
        // edits to m_standard or m_account only reach the check after this call.
        std::string text = "[STANDARD]\r\n";
        for (const auto& [key, value] : m_standard) text += key + "=" + value + "\r\n";
        text += "[FIRMA_SQL]\r\n";
        for (const auto& [key, value] : m_account) text += key + "=" + value + "\r\n";
        WriteFileBytes(m_work + "solbrekk.ini", text);
    }

    // The check over the settings as they are on disk, read as a start reads them.
    std::vector<CheckFinding> Check() {
        // The program path is fixed; the working folder and environment are this fixture's own. A
        // zero flush interval and a read-only start go with the failing-case test, which requires
        // the tree under m_root to stay unchanged.
        StartupOptions options;
        options.programPath = "/opt/kvern/tavlesrv";
        options.workingFolder = m_work;
        options.environment = &m_environment;
        options.logFlushInterval = std::chrono::milliseconds(0);
        options.readOnly = true;
        StartupConfiguration startup(std::move(options));
        // The check sees exactly the settings, folders and log that the start produced.
        ConfigurationCheck check(startup.Settings(), startup.Folders(), startup.GetLog());
        return check.Run();
    }

    test::TempDir m_dir;
    std::string m_root, m_work, m_appData;
    Environment m_environment;
    fs::path m_previousFolder;
    std::map<std::string, std::string> m_standard, m_account;
    test::Key m_caKey, m_serverKey, m_otherKey;
    test::Cert m_ca, m_server;
    // Holds the socket of the port-in-use case open while Check runs; it is reset after each case.
    UniqueFd m_held;
};

TEST_F(ConfigurationCheckTest, AGoodConfigurationHoldsInEveryLine) {
    WriteSettings();
    const std::vector<CheckFinding> findings = Check();
    // AllHold is true here because every finding is an OK line.
    EXPECT_TRUE(ConfigurationCheck::AllHold(findings));
    const std::vector<std::string> expected = {
        "OK: innstillingsfila " + m_work + "solbrekk.ini er lesen og kan skrivast",
        "OK: datamappa " + m_root + "data/ finst og kan skrivast",
        "OK: HTTP-rotmappa " + m_root + "www/ finst og kan lesast",
        "OK: binding til IP-adresse 127.0.0.1, port " + m_standard["Doc_HTTP_Server_PORT"] +
            " kan opnast",
        "OK: HTTPS-binding til IP-adresse 127.0.0.1, port " +
            m_standard["Doc_HTTP_Server_PORT_SSL"] + " kan opnast",
        "OK: TLS-fila " + m_work + "mycert.pem har sertifikat, den private nøkkelen til det og "
                                   "CA-sertifikat",
        "OK: sertifikatet «localhost» i TLS-fila gjeld til " + EndDate(m_server.get()),
        "OK: sertifikatet «Test CA» i TLS-fila gjeld til " + EndDate(m_ca.get()),
        "OK: Tilkopla til MySQL-tenar " + ServerAddress() + " database: " + DatabaseName() +
            " brukar: " + User(),
        "OK: tabellane document, product, contact finst og kan lesast",
    };
    // The whole vector is compared, so the count of lines and their order are both fixed: ten
    // lines, settings file first and tables last.
    EXPECT_EQ(Lines(findings), expected);
}

// A certificate that ends within a month is a warning, one that has ended a failure.
TEST_F(ConfigurationCheckTest, CertificatesNearTheirEndWarnAndEndedOnesFail) {
    // Per this test's title, the server certificate, with its extra argument 10, is expected to
    // draw the warning, and the CA, with -1, the failure.
    m_server = test::MakeCertificate(m_serverKey.get(), "localhost", m_ca.get(), m_caKey.get(),
                                     false, 2, 10);
    m_ca = test::MakeCertificate(m_caKey.get(), "Test CA", nullptr, nullptr, true, 1, -1);
    // The file from SetUp still holds the old certificates, so it is written again with the new
    // ones.
    WriteCertificateFile(m_serverKey.get(), true);
    WriteSettings();
    const std::vector<CheckFinding> findings = Check();
    EXPECT_FALSE(ConfigurationCheck::AllHold(findings));
    const std::vector<std::string> lines = Lines(findings);
    bool warned = false;
    // Only the start and the end of the line are matched, which leaves the number of days between
    // them free.
    for (const std::string& line : lines)
        warned = warned || (line.starts_with("MERK: sertifikatet «localhost» i TLS-fila går ut " +
                                             EndDate(m_server.get()) + ", om ") &&
                            line.ends_with(" dagar: lag nye med tavlesrv --make-certificates "
                                           "--force"));
    EXPECT_TRUE(warned) << ::testing::PrintToString(lines);
    const std::string ended =
        "FEIL: sertifikatet «Test CA» i TLS-fila gjekk ut " + EndDate(m_ca.get());
    EXPECT_NE(std::find(lines.begin(), lines.end(), ended), lines.end())
        << ::testing::PrintToString(lines);
}

TEST_F(ConfigurationCheckTest, OnlyNotesForWhatAStartDealsWithByItself) {
    // Each of these three settings yields a note or an OK line but no FEIL line, so AllHold stays
    // true.
    m_standard["Doc_HTTP_Server_ENABLED"] = "0";
    m_standard["Doc_DATA_Server_root_folder"] = "";
    m_standard["Doc_HTTP_UseSSL"] = "0";
    WriteSettings();
    const std::vector<CheckFinding> findings = Check();
    EXPECT_TRUE(ConfigurationCheck::AllHold(findings));
    const std::vector<std::string> lines = Lines(findings);
    // An empty data root falls back to APPDATA + "/Solbrekk/tmp/".
    const std::string tmp = m_appData + "/Solbrekk/tmp/";
    for (const std::string& line :
         {"MERK: datamappa (Doc_DATA_Server_root_folder) er ikkje sett; tenaren skriv sidene i " +
              tmp,
          "OK: datamappa " + tmp + " blir laga ved start",
          std::string("MERK: Doc_HTTP_Server_ENABLED er av: lyttaren startar ikkje med programmet"),
          std::string("OK: HTTPS er ikkje i bruk")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // The check says the fallback folder would be made at start, but it does not make it.
    EXPECT_FALSE(fs::exists(m_appData));
}

TEST_F(ConfigurationCheckTest, EachFailingCheckIsNamedAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::function<void()> change;  // after the good settings are written
        std::string expected;          // the start of one "FEIL:" line
        bool needsNonRoot = false;     // root may write into any folder
    };
    // The explicit length of 11 keeps the embedded NUL bytes that a C-string constructor would
    // stop at.
    const std::string garbage("\x00\x9f\x13PK\x03\x04\xff\xfe\x00\x01", 11);
    // heldPort is filled in only when the port-in-use change runs, and the expected text takes the
    // value after that.
    int heldPort = 0;
    // Each change runs after the good settings and TLS file are written. Changes that edit
    // m_standard or m_account must call WriteSettings themselves.
    const Case cases[] = {
        {"no settings file", [&] { fs::remove(m_work + "solbrekk.ini"); },
         "FEIL: innstillingsfila " + m_appData + "/Solbrekk/etc/solbrekk.ini finst ikkje"},
        {"settings file not text", [&] { WriteFileBytes(m_work + "solbrekk.ini", garbage); },
         "FEIL: innstillingsfila " + m_work + "solbrekk.ini kan ikkje lesast eller er ikkje tekst"},
        {"settings file read-only", [&] { ::chmod((m_work + "solbrekk.ini").c_str(), 0444); },
         "FEIL: innstillingsfila " + m_work + "solbrekk.ini er skrivebeskytta"},
        {"settings folder not writable", [&] { ::chmod(m_work.c_str(), 0555); },
         "FEIL: mappa " + m_work + " til innstillingsfila kan ikkje skrivast", true},
        {"data root missing",
         [&] {
             // The data root setting now names a folder that does not exist, and the expected line
             // names the APPDATA fallback.
             m_standard["Doc_DATA_Server_root_folder"] = m_root + "nowhere/";
             WriteSettings();
         },
         "FEIL: datamappa " + m_root + "nowhere/ finst ikkje; tenaren skriv då sidene i " +
             m_appData + "/Solbrekk/tmp/"},
        {"data root not writable", [&] { ::chmod((m_root + "data").c_str(), 0555); },
         "FEIL: datamappa " + m_root + "data/ kan ikkje skrivast", true},
        {"data root is the working folder",
         [&] {
             // The data root is the working folder, which is also the folder of the settings file.
             m_standard["Doc_DATA_Server_root_folder"] = m_work;
             WriteSettings();
         },
         "FEIL: datamappa " + m_work + " er same mappa som arbeidsmappa, innstillingsmappa;"},
        {"files served without an HTTP root",
         [&] {
             m_standard["Doc_HTTP_Server_root_folder"] = "";
             WriteSettings();
         },
         "FEIL: Doc_HTTP_Server_serve_files er på, men HTTP-rotmappa "
         "(Doc_HTTP_Server_root_folder) er ikkje sett"},
        {"HTTP root missing",
         [&] {
             m_standard["Doc_HTTP_Server_root_folder"] = m_root + "nowww/";
             WriteSettings();
         },
         "FEIL: HTTP-rotmappa " + m_root + "nowww/ finst ikkje"},
        {"HTTP root holding the program's folders",
         [&] {
             // m_root is the parent of the work, data and www folders, so the HTTP root holds the
             // others.
             m_standard["Doc_HTTP_Server_root_folder"] = m_root;
             WriteSettings();
         },
         "FEIL: HTTP-rotmappa " + m_root + " inneheld arbeidsmappa " + m_root + "work, datamappa "},
        {"port in use",
         [&] {
             // The socket listens on heldPort through the check, so binding to that port fails as
             // in use.
             m_held = ListeningSocket(heldPort);
             m_standard["Doc_HTTP_Server_PORT"] = std::to_string(heldPort);
             WriteSettings();
         },
         "FEIL: binding til IP-adresse 127.0.0.1, port <held> kan ikkje opnast: Kan ikkje opne "
         "127.0.0.1:<held>: Address already in use (porten er i bruk"},
        {"address that is none",
         [&] {
             // This is a host name, not an IP literal, and it is refused as an invalid address.
             m_standard["Doc_HTTP_Server_IP"] = "tavle.example";
             WriteSettings();
         },
         "FEIL: binding til IP-adresse tavle.example, port " + m_standard["Doc_HTTP_Server_PORT"] +
             " kan ikkje opnast: Ugyldig IP-adresse: tavle.example"},
        {"certificate file missing", [&] { fs::remove(m_work + "mycert.pem"); },
         "FEIL: TLS-fila " + m_work + "mycert.pem finst ikkje"},
        {"certificate file without a CA", [&] { WriteCertificateFile(m_serverKey.get(), false); },
         "FEIL: TLS-fila " + m_work + "mycert.pem inneheld ikkje noko CA-sertifikat"},
        {"key of another certificate",
         [&] {
             m_otherKey.reset(EVP_EC_gen("P-256"));
             WriteCertificateFile(m_otherKey.get(), true);
         },
         "FEIL: Den private nøkkelen i TLS-fila " + m_work +
             "mycert.pem høyrer ikkje til sertifikatet"},
        {"wrong database password",
         [&] {
             m_account["Password"] = "feil-" + Password();
             WriteSettings();
         },
         "FEIL: Greier ikkje å kople til " + ServerAddress() + " database: " + DatabaseName() +
             " brukar: " + User() + ": Access denied"},
        {"a table missing", [&] { Run("DROP TABLE contact"); },
         "FEIL: tabellen contact kan ikkje lesast: "},
        {"split document data past its tables",
         [&] {
             // Splitting puts document data into per-range tables. Consistent with
             // SplitDataTablesAreChosenById, where ids 5000 and 12345 land in tables _1 and _2, id
             // 15000 leads the check to document_blob_3, which the schema lacks.
             m_account["Use_Document_Blob"] = "1";
             m_account["Split_Document_Blob"] = "1";
             WriteSettings();
             Run("INSERT INTO document (id) VALUES (15000)");
         },
         "FEIL: tabellen document_blob_3 kan ikkje lesast: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // root passes permission checks regardless of mode bits, so the chmod cases would not fail
        // under euid 0.
        if (c.needsNonRoot && ::geteuid() == 0) continue;
        // The previous case ended by removing the settings file, so the good files are written
        // again first.
        WriteSettings();
        WriteCertificateFile(m_serverKey.get(), true);
        // The maps are copied before the change so that the edits a lambda makes can be undone
        // afterwards.
        const auto goodStandard = m_standard;
        const auto goodAccount = m_account;
        c.change();
        std::string expected = c.expected;
        // The loop replaces every "<held>", of which the port-in-use text has two. The 6 is the
        // length of "<held>".
        for (std::size_t at; (at = expected.find("<held>")) != std::string::npos;)
            expected.replace(at, 6, std::to_string(heldPort));
        // The snapshot is taken after the change but before the check, so it only catches writes
        // made by the check.
        const auto before = TreeSnapshot(m_root);

        const std::vector<CheckFinding> findings = Check();
        EXPECT_FALSE(ConfigurationCheck::AllHold(findings));
        const std::vector<std::string> lines = Lines(findings);
        bool found = false;
        // A prefix match leaves room for text the system appends, such as the server's error
        // message.
        for (const std::string& line : lines) found = found || line.starts_with(expected);
        EXPECT_TRUE(found) << "wanted: " << expected << "\ngot:\n"
                           << ::testing::PrintToString(lines);
        EXPECT_EQ(TreeSnapshot(m_root), before);

        // Back to the good configuration for the next case.
        ::chmod(m_work.c_str(), 0755);
        ::chmod((m_root + "data").c_str(), 0755);
        // Closing the held socket frees its port for the next case.
        m_held = UniqueFd{};
        m_standard = goodStandard;
        m_account = goodAccount;
        fs::remove(m_work + "solbrekk.ini");
        // The contact table is recreated, if it was dropped, and the inserted document row is
        // deleted, so later cases see a readable table and no extra row.
        Run("CREATE TABLE IF NOT EXISTS contact (id INT)");
        Run("DELETE FROM document WHERE id = 15000");
    }
}

}  // namespace
}  // namespace tavlesrv
