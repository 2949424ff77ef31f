#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Environment.h"
#include "base/Log.h"
#include "base/LogHook.h"
#include "server/DocumentServer.h"
#include "tests/server/HttpTestClient.h"
#include "tests/server/WholeServerFixture.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::HttpClient;
using test::HttpReply;
using test::ReadFileBytes;
using test::WriteFileBytes;

// The whole server on loopback over the test database, in a folder of its own that is also
// the working folder: what it writes, what it keeps and what it gives out.
class ServerFilesTest : public test::WholeServerFixture {
protected:
    void SetUp() override {
        test::WholeServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        LoadDemoSchema();
        previousFolder = fs::current_path();
        fs::current_path(dir.path());
        OpenSettings();
        store->PutSettingBool("Doc_HTTP_Server_serve_files", true);
        store->UpdateFile();
    }

    void TearDown() override {
        server.reset();
        if (!previousFolder.empty()) fs::current_path(previousFolder);
        if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
        test::WholeServerFixture::TearDown();
    }

    // Starts the server with the settings as they are now, its certificate file in the folder.
    void StartServer() {
        DocumentServer::Options options;
        options.tls.certificateFile = dir.folder() + "mycert.pem";
        test::WholeServerFixture::StartServer(options);
    }

    HttpReply Get(const std::string& target) {
        HttpClient client = HttpClient::Connect("127.0.0.1", port);
        const auto reply = client.Request("GET", target);
        EXPECT_TRUE(reply.has_value()) << target;
        return reply.value_or(HttpReply{});
    }

    // A small file system of its own for the data root; false when this process may not
    // mount one (not root, or in a container without the right).
    bool MountDataRoot() {
        const std::string folder = dir.folder() + "data";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=256k,mode=0700") != 0)
            return false;
        mounted = folder;
        return true;
    }

    // One row of each kind, so every route has something to write.
    void InsertOneOfEach() {
        Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, "
            "document_name, subject, category, document_path, document_data, "
            "document_tumb_data) VALUES (1, 5, NOW(), 1, 3, 'a.txt', 'Alfa', 'Brev', '', 'NY', "
            "'ny')");
        Run("INSERT INTO product (rwx_all, productgroup, productcode, producttext, piece, "
            "instock, price) VALUES (5, 'A', 'P1', 'Brød', 'stk', 3, 10)");
        Run("INSERT INTO contact (rwx_all, realname, email, mobilephone, internalphone, "
            "homephone) VALUES (5, 'Kari', 'k@x.no', '1', '2', '3')");
    }

    std::string Login() const { return "user=" + User() + "&password=" + Password(); }
    std::string DataRoot() const { return dir.folder() + "data/"; }

    static unsigned Mode(const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    fs::path previousFolder;
    std::string mounted;
};

struct WriteCase {
    const char* target;
    const char* file;  // in the data root
};

const WriteCase kWriteCases[] = {
    {"/", "index.html"},
    {"/documentlist", "finddocuments.html"},
    {"/documentlist?days=100&user=u&password=p", "documentlist.html"},
    {"/album", "album.html"},
    {"/productlist", "productlist.html"},
    {"/contactlist", "contactlist.html"},
    {"/document?id=1", "a.txt"},
    {"/netbar.png", "netbar.png"},
    {"/contact.png", "contact.png"},
    {"/tavlesrv.css", "tavlesrv.css"},
};

// A full or read-only data root: every route answers 500 with the path and the system's
// reason, in the view as a "FEIL:" line, and never sends the older file lying there.
TEST_F(ServerFilesTest, AFileThatCannotBeWrittenIsA500NeverAnOlderFile) {
    if (!MountDataRoot())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    InsertOneOfEach();
    StartServer();
    if (HasFatalFailure()) return;
    // What an earlier visitor left: it must never reach the next one.
    for (const WriteCase& c : kWriteCases) {
        WriteFileBytes(DataRoot() + c.file, "GAMMAL hemmeleg side");
        ::chmod((DataRoot() + c.file).c_str(), 0600);
    }

    struct Cause {
        const char* name;
        std::function<void()> apply;
        const char* reason;
    };
    const Cause causes[] = {
        {"full disk",
         [this] {
             std::ofstream filler(DataRoot() + "fyll", std::ios::binary);
             const std::string block(4096, 'x');
             while (filler.write(block.data(), block.size())) {
             }
         },
         std::strerror(ENOSPC)},
        {"read-only",
         [this] {
             ASSERT_EQ(::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                               nullptr),
                       0)
                 << std::strerror(errno);
         },
         std::strerror(EROFS)},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        cause.apply();
        for (const WriteCase& c : kWriteCases) {
            SCOPED_TRACE(c.target);
            const std::string line =
                "FEIL: Kan ikkje skrive fila " + DataRoot() + c.file + ": " + cause.reason;
            const std::size_t before = events.Count(line);
            const HttpReply reply = Get(c.target);
            EXPECT_EQ(reply.status, 500);
            EXPECT_EQ(reply.body.find("GAMMAL"), std::string::npos);
            EXPECT_NE(reply.body.find(DataRoot() + c.file), std::string::npos) << reply.body;
            EXPECT_EQ(events.Count(line), before + 1) << events.Dump();
            EXPECT_EQ(ReadFileBytes(DataRoot() + c.file), "GAMMAL hemmeleg side");
        }
    }
    // The log file holds the lines too.
    ASSERT_TRUE(log->SaveLog());
    EXPECT_NE(ReadFileBytes(log->LogFileName()).find("FEIL: Kan ikkje skrive fila"),
              std::string::npos);
}

// Markup stored in the database or the settings is shown as text; an address that is not
// relative or http(s) is no link.
TEST_F(ServerFilesTest, StoredMarkupIsShownAsTextOnEveryPage) {
    // Fits the shortest column (piece, 20 characters) and holds all five characters.
    const std::string markup = "<i a=\"'\">&</i>";
    const std::string shown = "&lt;i a=&quot;&#39;&quot;&gt;&amp;&lt;/i&gt;";
    const std::string m = "'<i a=\"\\'\">&</i>'";  // as an SQL literal
    Run("INSERT INTO contact (rwx_all, realname, email, mobilephone, internalphone, homephone) "
        "VALUES (5, " + m + ", " + m + ", " + m + ", " + m + ", " + m + ")");
    Run("INSERT INTO product (rwx_all, productgroup, productcode, producttext, piece, instock, "
        "price, picture) VALUES "
        "(5, 'A', " + m + ", " + m + ", " + m + ", 3, 10, 'p.png\" onerror=\"x'),"
        "(5, 'B', 'P2', 'To', 'stk', 1, 1, 'JavaScript:alert(1)'),"
        "(5, 'C', 'P3', 'Tre', 'stk', 1, 1, 'java\tscript:alert(1)')");
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path) VALUES "
        "(1, 5, NOW(), 1, 3, 'a.png', " + m + ", 'x', ''),"
        "(2, 5, NOW(), 0, 1, 'b.pdf', 'Skript', 'x', 'javascript:alert(1)//'),"
        "(3, 5, NOW(), 0, 1, '\"c.pdf', 'Ekstern', 'x', 'https://ex.no/d?a=1&b='),"
        "(4, 5, NOW(), 0, 1, 'e.pdf', 'Data', 'x', ' data:text/html,')");
    store->PutSetting("Firma_Navn", markup);
    StartServer();
    if (HasFatalFailure()) return;

    struct Case {
        const char* target;
        std::vector<std::string> expected;
    };
    const std::string contact = "<div class=\"producttext\">" + shown +
                                "</div><div class=\"productcount\">" + shown +
                                "</div><div class=\"producttext\">" + shown + ", " + shown +
                                "</div></div>";
    const Case cases[] = {
        {"/", {"<title>" + shown + "</title>", "<br><br>" + shown + "</div>"}},
        {"/contactlist", {contact}},
        {"/productlist",
         {"<img class=\"productpicture\" src=\"p.png&quot; onerror=&quot;x\" alt=\"BILDE\"><br>"
          "<div class=\"productcode\">" +
              shown + "</div><div class=\"producttext\">" + shown + "</div>",
          "<div class=\"productcount\">3 " + shown + "</div>",
          "<div class=\"productline\"><div class=\"productcode\">P2</div>",
          "<div class=\"productline\"><div class=\"productcode\">P3</div>"}},
        {"/documentlist?days=10",
         {"alt=\"PREVIEW\">" + shown + "</a></div>", "<div class=\"doclist\">Skript</div>",
          "<a href=\"https://ex.no/d?a=1&amp;b=&quot;c.pdf\">Ekstern</a>",
          "<div class=\"doclist\">Data</div>"}},
        {"/album", {"alt=\"PREVIEW\"><br>" + shown + "</a></div>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpReply reply = Get(c.target);
        EXPECT_EQ(reply.status, 200);
        for (const std::string& part : c.expected)
            EXPECT_NE(reply.body.find(part), std::string::npos) << part << "\n" << reply.body;
        EXPECT_EQ(reply.body.find(markup), std::string::npos) << reply.body;
        for (const char* refused : {"avaScript:", "avascript:", "script:alert", "data:"})
            EXPECT_EQ(reply.body.find(refused), std::string::npos) << refused;
    }
}

// The headers that protect a visitor, by route kind: nosniff on every answer, a stored
// document sandboxed, generated pages and documents without a referrer, and nothing made for
// a login or a code kept in a cache.
TEST_F(ServerFilesTest, EveryAnswerCarriesTheHeadersThatProtectItsVisitor) {
    InsertOneOfEach();
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data) VALUES "
        "(2, 0, NOW(), 1, 1, 'notat.html', 'Notat', 'Brev', 'kode1', '<p>hei</p>')");
    WriteFileBytes(dir.path() / "www/side.html", "<p>side</p>");
    StartServer();
    if (HasFatalFailure()) return;

    enum Kind { Other, Page, Document };
    struct Case {
        std::string target;
        int status;
        Kind kind;
        bool noStore;
    };
    const Case cases[] = {
        {"/", 200, Page, false},
        {"/documentlist", 200, Page, false},
        {"/documentlist?days=100", 200, Page, false},
        {"/documentlist?days=100&" + Login(), 200, Page, true},
        {"/documentlist?days=100&pwd=kode1", 200, Page, true},
        {"/album", 200, Page, false},
        {"/productlist?" + Login(), 200, Page, true},
        {"/contactlist", 200, Page, false},
        {"/document?id=1", 200, Document, false},
        {"/document?id=1&" + Login(), 200, Document, true},
        {"/document?id=2&pwd=kode1", 200, Document, true},
        {"/document?id=2", 404, Other, false},
        {"/netbar.png", 200, Other, false},
        {"/tavlesrv.css", 200, Other, false},
        {"/side.html", 200, Other, false},
        {"/finst-ikkje.html", 404, Other, false},
        {"/../solbrekk.ini", 404, Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpReply reply = Get(c.target);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.Header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(reply.Header("Content-Security-Policy"), c.kind == Document ? "sandbox" : "");
        EXPECT_EQ(reply.Header("Referrer-Policy"), c.kind == Other ? "" : "no-referrer");
        EXPECT_EQ(reply.Header("Cache-Control"), c.noStore ? "no-store" : "");
    }
    // The described type and name stay as they were.
    const HttpReply note = Get("/document?id=2&pwd=kode1");
    EXPECT_EQ(note.Header("Content-Type"), "text/html");
    EXPECT_EQ(note.Header("Content-Disposition"), "filename=notat.html");
    EXPECT_EQ(note.body, "<p>hei</p>");

    // The listener's own answers too.
    HttpClient client = HttpClient::Connect("127.0.0.1", port);
    const auto refused = client.Request("PUT", "/");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 405);
    EXPECT_EQ(refused->Header("X-Content-Type-Options"), "nosniff");
}

// A stored HTML document is shown, but its script never runs (as it would in the server's
// origin, where a logged-in visitor's address holds the account).
TEST_F(ServerFilesTest, AStoredDocumentsScriptDoesNotRunInABrowser) {
    const char* chromium = nullptr;
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(candidate, X_OK) == 0) chromium = candidate;
    if (chromium == nullptr) GTEST_SKIP() << "chromium is not installed";
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data) VALUES "
        "(1, 5, NOW(), 1, 1, 'notat.html', 'Notat', 'Brev', '', "
        "'<html><body><p id=\"m\">stille</p><script>document.getElementById(\"m\")"
        ".textContent = \"skript \" + location.href;</script></body></html>')");
    WriteFileBytes(dir.path() / "www/side.html",
                   "<html><body><p id=\"m\">stille</p><script>document.getElementById(\"m\")"
                   ".textContent = \"skript\";</script></body></html>");
    StartServer();
    if (HasFatalFailure()) return;

    const auto dumpDom = [&](const std::string& target) {
        const std::string profile = dir.folder() + "chromium-profile";
        const std::string command =
            std::string("timeout 60 ") + chromium +
            " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" + profile +
            " --dump-dom http://127.0.0.1:" + std::to_string(port) + target + " 2>/dev/null";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return output;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
        return output;
    };
    // The operator's own page keeps its script: the browser runs scripts here at all.
    const std::string page = dumpDom("/side.html");
    EXPECT_NE(page.find("<p id=\"m\">skript</p>"), std::string::npos) << page;
    const std::string stored = dumpDom("/document?id=1");
    EXPECT_NE(stored.find("<p id=\"m\">stille</p>"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("<p id=\"m\">skript"), std::string::npos) << stored;
}

// A name in the HTTP root flipped between a file and a link to a file outside while a client
// asks for it: the file outside is never sent, whichever moment the open meets.
TEST_F(ServerFilesTest, ALinkSwappedInTheRootNeverSendsAFileOutsideIt) {
    WriteFileBytes(dir.path() / "utanfor.txt", "UTANFOR");
    StartServer();
    if (HasFatalFailure()) return;
    const fs::path name = dir.path() / "www/flip.txt";
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        const fs::path file = dir.path() / "www/.flip-file";
        const fs::path link = dir.path() / "www/.flip-link";
        std::error_code ignored;
        while (!stop.load()) {
            WriteFileBytes(file, "innanfor");
            fs::rename(file, name, ignored);
            fs::create_symlink(dir.path() / "utanfor.txt", link, ignored);
            fs::rename(link, name, ignored);
        }
    });
    HttpClient client = HttpClient::Connect("127.0.0.1", port);
    int outside = 0;
    for (int i = 0; i < 3000 && outside == 0; ++i) {
        const auto reply = client.Request("GET", "/flip.txt");
        if (!reply) {
            ADD_FAILURE() << "no answer to request " << i;
            break;
        }
        if (reply->body.find("UTANFOR") != std::string::npos) ++outside;
        if (reply->status == 200) {
            EXPECT_EQ(reply->body, "innanfor");
        }
    }
    stop = true;
    flipper.join();
    EXPECT_EQ(outside, 0) << "the file outside the root was sent";
    // Settled as a file, the name is served.
    WriteFileBytes(dir.path() / "www/.flip-file", "innanfor");
    fs::rename(dir.path() / "www/.flip-file", name);
    EXPECT_EQ(Get("/flip.txt").body, "innanfor");
}

// Files written for a request are only the server's to read; a page with a visitor's
// credentials and a document fetched with a code are gone once sent.
TEST_F(ServerFilesTest, SecretsDoNotStayOnDisk) {
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data, document_tumb_data) VALUES "
        "(1, 5, NOW(), 1, 3, 'offentleg.png', 'Ope', 'x', '', 'PUB', 'pub'),"
        "(2, 0, NOW(), 1, 1, 'hemmeleg.txt', 'Lukka', 'x', 'kode9', 'SECRET', NULL)");
    StartServer();
    if (HasFatalFailure()) return;
    struct Case {
        std::string target;
        const char* file;
        bool stays;
    };
    const Case cases[] = {
        {"/documentlist?days=5", "documentlist.html", true},
        {"/documentlist?days=5&" + Login(), "documentlist.html", false},
        {"/documentlist?days=5&pwd=kode9", "documentlist.html", false},
        {"/album", "album.html", true},
        {"/album?" + Login(), "album.html", false},
        {"/contactlist?" + Login(), "contactlist.html", true},  // no links with credentials
        {"/document?id=1", "offentleg.png", true},
        {"/document?id=2&pwd=kode9", "hemmeleg.txt", false},
        {"/document?id=2&" + Login(), "hemmeleg.txt", false},
        {"/", "index.html", true},
        {"/netbar.png", "netbar.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::error_code ignored;
        fs::remove(DataRoot() + c.file, ignored);
        const HttpReply reply = Get(c.target);
        EXPECT_EQ(reply.status, 200);
        const std::string path = DataRoot() + c.file;
        if (c.stays) {
            EXPECT_EQ(Mode(path), 0600u);
        } else {
            // Removed once the listener has sent it, which may be just after the client read it.
            EXPECT_TRUE(test::WaitUntil([&] { return !fs::exists(path); }));
        }
    }
    // Nothing else was left behind: no temporary file, no picture in the working folder.
    for (const auto& entry : fs::directory_iterator(DataRoot()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "netbar.png"));
    EXPECT_TRUE(fs::exists(dir.path() / "data/netbar.png"));
}

// The HTTP root is the working folder, which holds the settings, the certificate, the log
// and the data root: none of them is ever a static file, and START says why.
TEST_F(ServerFilesTest, StaticServingNeverGivesOutTheProgramsOwnFiles) {
    store->PutSetting("Doc_HTTP_Server_root_folder", dir.folder());
    store->UpdateFile();
    WriteFileBytes(dir.path() / "mycert.pem", "-----BEGIN PRIVATE KEY-----\n");
    WriteFileBytes(dir.path() / "velkomen.txt", "hei");
    fs::create_symlink(dir.path() / "solbrekk.ini", dir.path() / "lenkje.txt");
    fs::create_hard_link(dir.path() / "mycert.pem", dir.path() / "kopi.txt");
    fs::create_directories(dir.path() / "sub");
    fs::create_symlink(dir.path() / "data", dir.path() / "sub/data");
    StartServer();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Get("/").status, 200);  // writes data/index.html
    ASSERT_EQ(Get("/tavlesrv.css").status, 200);
    log->SaveLog();

    const std::vector<std::string> warnings = [&] {
        std::vector<std::string> found;
        for (const std::string& line : events.Lines())
            if (line.find("ÅTVARING:") != std::string::npos) found.push_back(line);
        return found;
    }();
    ASSERT_EQ(warnings.size(), 1u) << events.Dump();
    for (const char* named : {"arbeidsmappa", "datamappa", "innstillingsmappa", "loggmappa"})
        EXPECT_NE(warnings[0].find(named), std::string::npos) << warnings[0];

    for (const char* target : {"/solbrekk.ini", "/mycert.pem", "/tavlesrv.log", "/lenkje.txt",
                               "/kopi.txt", "/data/index.html", "/data/tavlesrv.css",
                               "/sub/data/index.html"}) {
        SCOPED_TRACE(target);
        const HttpReply reply = Get(target);
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.body.find("BEGIN"), std::string::npos);
        EXPECT_EQ(events.Count(std::string("FEIL: fila høyrer til tenaren og blir ikkje send ut: ") +
                               (target + 1)),
                  1u)
            << events.Dump();
    }
    const HttpReply welcome = Get("/velkomen.txt");
    EXPECT_EQ(welcome.status, 200);
    EXPECT_EQ(welcome.body, "hei");
}

// Separate roots give no warning.
TEST_F(ServerFilesTest, SeparateRootsStartWithoutAWarning) {
    StartServer();
    if (HasFatalFailure()) return;
    EXPECT_EQ(events.Count("ÅTVARING:"), 0u) << events.Dump();
}

// A document named like one of the server's files, or like a file in the data root that the
// server did not write as a document copy, is written as "document<id>" instead.
TEST_F(ServerFilesTest, DocumentNamesNeverReplaceTheServersFiles) {
    StartServer();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Get("/tavlesrv.css").status, 200);
    ASSERT_EQ(Get("/").status, 200);
    ASSERT_EQ(Get("/netbar.png").status, 200);
    WriteFileBytes(DataRoot() + "operator.txt", "operatøren si fil");  // 0644, not a copy
    const std::string stylesheet = ReadFileBytes(DataRoot() + "tavlesrv.css");
    const std::string startPage = ReadFileBytes(DataRoot() + "index.html");
    const std::string settings = ReadFileBytes(dir.path() / "solbrekk.ini");

    struct Case {
        int id;
        const char* name;
        const char* written;  // the copy's name in the data root
    };
    const Case cases[] = {
        {11, "tavlesrv.css", "document11"},   {12, "netbar.png", "document12"},
        {13, "index.html", "document13"},     {14, "Index.HTML", "document14"},
        {15, "solbrekk.ini", "document15"},   {16, "../solbrekk.ini", "document16"},
        {17, "mycert.pem", "document17"},     {18, "operator.txt", "document18"},
        {19, "x.tmp-abcdef", "document19"},   {20, "brev.txt", "brev.txt"},
        {21, "../../brev2.txt", "brev2.txt"},
    };
    for (const Case& c : cases)
        Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, "
            "document_name, subject, category, document_path, document_data) VALUES (" +
            std::to_string(c.id) + ", 5, NOW(), 1, 1, '" + c.name + "', 's', 'c', '', 'DATA" +
            std::to_string(c.id) + "')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = Get("/document?id=" + std::to_string(c.id));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "DATA" + std::to_string(c.id));
        EXPECT_EQ(reply.Header("Content-Disposition"), std::string("filename=") + c.written);
        EXPECT_EQ(ReadFileBytes(DataRoot() + c.written), "DATA" + std::to_string(c.id));
    }
    // The same name again replaces the earlier copy.
    EXPECT_EQ(Get("/document?id=20").Header("Content-Disposition"), "filename=brev.txt");
    EXPECT_EQ(ReadFileBytes(DataRoot() + "tavlesrv.css"), stylesheet);
    EXPECT_EQ(ReadFileBytes(DataRoot() + "index.html"), startPage);
    EXPECT_EQ(ReadFileBytes(DataRoot() + "operator.txt"), "operatøren si fil");
    EXPECT_EQ(ReadFileBytes(dir.path() / "solbrekk.ini"), settings);
    EXPECT_FALSE(fs::exists(dir.path() / "mycert.pem"));
    EXPECT_EQ(Get("/tavlesrv.css").body, stylesheet);
}

// With no data root, pages, pictures and copies go to the package's tmp folder, never into
// the working folder beside the settings and certificate files.
TEST_F(ServerFilesTest, AnEmptyOrMissingDataRootWritesIntoTheTmpFolder) {
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data) VALUES "
        "(1, 5, NOW(), 1, 1, 'mycert.pem', 's', 'c', '', 'X'),"
        "(2, 5, NOW(), 1, 1, 'brev.txt', 's', 'c', '', 'Y')");
    for (const char* root : {"", "mangler/"}) {
        SCOPED_TRACE(root);
        store->PutSetting("Doc_DATA_Server_root_folder", root[0] ? dir.folder() + root : "");
        StartServer();
        if (HasFatalFailure()) return;
        const std::string tmp = dir.folder() + "appdata/Solbrekk/tmp/";
        for (const char* target : {"/", "/contactlist", "/netbar.png", "/tavlesrv.css",
                                   "/document?id=1", "/document?id=2"})
            EXPECT_EQ(Get(target).status, 200) << target;
        for (const char* file : {"index.html", "contactlist.html", "netbar.png", "tavlesrv.css",
                                 "document1", "brev.txt"}) {
            EXPECT_TRUE(fs::exists(tmp + file)) << file;
            EXPECT_FALSE(fs::exists(dir.path() / file)) << file;
        }
        EXPECT_FALSE(fs::exists(dir.path() / "mycert.pem"));
        EXPECT_FALSE(fs::exists(dir.path() / "mangler"));
        EXPECT_EQ(Mode(tmp), 0700u);  // the server made it
        EXPECT_EQ(Mode(tmp + "document1"), 0600u);
        server.reset();
    }
}

// Two requests at once, the settings' storage flags changed between their sessions: each
// reads the data from the table its own session chose.
TEST_F(ServerFilesTest, ConcurrentRequestsKeepTheirOwnBlobSettings) {
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data) VALUES "
        "(1, 5, NOW(), 1, 1, 'a.txt', 's', 'c', '', 'A-DOCUMENT'),"
        "(2, 5, NOW(), 1, 1, 'b.txt', 's', 'c', '', 'B-DOCUMENT')");
    Run("INSERT INTO document_blob (id, document_data) VALUES (1, 'A-BLOB'), (2, 'B-BLOB')");
    store->WriteString("FIRMA_SQL", "Use_Document_Blob", "1");
    StartServer();
    if (HasFatalFailure()) return;

    const auto waiting = [this] {
        MySqlResult result = Select(
            "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE DB='" +
            DatabaseName() + "' AND STATE LIKE 'Waiting for table%'");
        result.Next();
        return result.Integer("n");
    };
    // Both requests' first query waits for the lock, after each session read its flags.
    MySqlConnection locker = Connect();
    locker.Execute("LOCK TABLES document WRITE");
    std::string first, second;
    std::thread a([&] { first = Get("/document?id=1").body; });
    EXPECT_TRUE(test::WaitUntil([&] { return waiting() >= 1; }));
    store->WriteString("FIRMA_SQL", "Use_Document_Blob", "0");
    std::thread b([&] { second = Get("/document?id=2").body; });
    EXPECT_TRUE(test::WaitUntil([&] { return waiting() >= 2; }));
    locker.Execute("UNLOCK TABLES");
    a.join();
    b.join();
    EXPECT_EQ(first, "A-BLOB");
    EXPECT_EQ(second, "B-DOCUMENT");
}

}  // namespace
}  // namespace tavlesrv
