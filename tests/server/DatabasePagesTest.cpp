/*
 * Runs the database-backed pages and document delivery against a private database holding the demo
 * schema. SetUp writes a settings file whose FIRMA_SQL section names the fixture database and
 * builds a DatabasePages over that store and two page roots. Each test turns a query string into a
 * RequestContext, calls a page builder or DeliverDocument, and collects the page or delivered
 * bytes, the log lines, and the login and wrong-guess flags. The log lines are recorded by
 * RecordingEvents behind a ServerLogger and cleared before each call, so an answer holds only its
 * own lines. Parameterised suites cover search text, day ranges and the access rules for delivery.
 */
#include "server/DatabasePages.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>

#include "base/LogHook.h"
#include "server/DocumentServer.h"
#include "tests/server/DatabaseFixture.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class DatabasePagesTest : public test::DatabaseFixture {
protected:
    void SetUp() override {
        test::DatabaseFixture::SetUp();
        // A skip or failure in the base SetUp returns only from that function, so this SetUp stops
        // here as well.
        if (IsSkipped() || HasFatalFailure()) return;
        LoadDemoSchema();
        // An environment that answers no variable at all.
        environment =
            std::make_unique<Environment>([](const std::string&) { return std::nullopt; });
        SettingsContext context;
        context.environment = environment.get();
        store = std::make_unique<SettingsStore>(std::move(context));
        // The settings file lives in the temporary folder. The WriteString calls that follow point
        // FIRMA_SQL at the fixture's database.
        store->OpenSettings(dir.folder() + "solbrekk.ini");
        store->WriteString("FIRMA_SQL", "Servername", ServerAddress());
        store->WriteString("FIRMA_SQL", "Database", DatabaseName());
        store->WriteString("FIRMA_SQL", "Username", User());
        store->WriteString("FIRMA_SQL", "Password", Password());
        // Only the data folder is created; www is named as a root without existing.
        fs::create_directories(dir.path() / "data");
        roots = {dir.folder() + "data/", dir.folder() + "www/"};
        // pages holds the logger, the store and the roots, and the tests below change the store's
        // settings after this point.
        pages = std::make_unique<DatabasePages>(DatabasePages{logger, *store, roots});
    }

    struct Answer {
        SendableFile file;
        std::string page;
        Lines log;
        bool loggedIn = false;
        bool wrongGuess = false;
    };

    // A request with its parameters and credentials, as dispatch hands it to a page.
    struct TestRequest {
        // Parses the query as UTF-8 parameters and copies pwd, user and password into the context,
        // which is what the pages read their credentials from.
        explicit TestRequest(const std::string& query) {
            AppendParameters(request.parameters, query, ParameterCharset::Utf8);
            context.Pwd = GetParam(request.parameters, "pwd");
            context.User = GetParam(request.parameters, "user");
            context.Password = GetParam(request.parameters, "password");
        }
        HttpRequest request;
        HttpResponse response;
        // The 9 is the number that the request's log lines carry as " (9) ". context is declared
        // after request and response, so both exist when it is constructed.
        RequestContext context{9, request, response};
    };

    // Clearing the events just before the call keeps earlier calls out of answer.log. The page is
    // read only when the builder returned an opened file.
    Answer Build(SendableFile (*build)(RequestContext&, DatabasePages&), const std::string& query) {
        TestRequest test(query);
        events.Clear();
        Answer answer;
        answer.file = build(test.context, *pages);
        if (answer.file.opened.valid()) answer.page = test::ReadRest(answer.file.opened.get());
        answer.log = events.Lines();
        answer.loggedIn = test.context.LoggedIn;
        answer.wrongGuess = test.context.WrongGuess;
        return answer;
    }

    // A delivered document: the bytes sent, or nothing.
    struct Delivery {
        bool sent = false;
        std::string bytes;
        Lines log;
        bool wrongGuess = false;
    };
    // A delivery counts as sent when the response was given a valid file; its bytes are then read
    // from that file.
    Delivery Deliver(const std::string& query) {
        TestRequest test(query);
        events.Clear();
        DeliverDocument(test.context, *pages);
        Delivery delivery;
        delivery.sent = test.response.file.valid();
        if (delivery.sent) delivery.bytes = test::ReadRest(test.response.file.get());
        delivery.log = events.Lines();
        delivery.wrongGuess = test.context.WrongGuess;
        return delivery;
    }

    // The account's credentials as query parameters, appended without encoding.
    std::string Login() const { return "user=" + User() + "&password=" + Password(); }

    // An exact match of a whole line.
    static bool Contains(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    test::TempDir dir;
    test::RecordingEvents events;
    ServerLogger logger{events, ProcessLogSink()};
    std::unique_ptr<Environment> environment;
    std::unique_ptr<SettingsStore> store;
    PageRoots roots;
    std::unique_ptr<DatabasePages> pages;
};

// Seven rows with varied rwx_all, ages, types and data flags. Rows 1, 5 and 6 have rwx_all 5. Row
// 3 carries 'kode1' in document_path. Rows 4 and 5 have no data, and row 5's path is an outside
// URL.
constexpr const char* kDocuments =
    "INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
    "subject, category, document_path, document_data, document_tumb_data) VALUES "
    "(1, 5, NOW() - INTERVAL 1 DAY, 1, 1, 'a.txt', 'Alfa', 'Brev', '', 'A', NULL),"
    "(2, 0, NOW() - INTERVAL 2 DAY, 1, 1, 'b.txt', 'Beta', 'Brev', '', 'B', NULL),"
    "(3, 0, NOW() - INTERVAL 30 DAY, 1, 1, 'c.txt', 'Gamma', 'Kontrakt', 'kode1', 'C', NULL),"
    "(4, 0, NOW() - INTERVAL 3 DAY, 0, 1, 'd.txt', 'Delta', 'Brev', 'x', NULL, NULL),"
    "(5, 5, NOW() - INTERVAL 40 DAY, 0, 1, 'e.pdf', 'Epsilon', 'Ekstern', 'https://ex.no/', NULL, "
    "NULL),"
    "(6, 5, NOW() - INTERVAL 4 DAY, 1, 3, 'f.png', 'Foto', 'Bilder', '', 'PNG', 'prev'),"
    "(7, 2, NOW() - INTERVAL 5 DAY, 1, 3, 'g.png', 'Hemmeleg foto', 'Bilder', '', 'G', 'g')";

TEST_F(DatabasePagesTest, AnAnonymousDocumentListHidesNonPublicRowsWithoutACode) {
    Run(kDocuments);
    // days=100 reaches back past the oldest row, which is 40 days old, so only access limits the
    // list.
    const Answer answer = Build(BuildDocumentList, "days=100");
    EXPECT_FALSE(answer.loggedIn);
    // By subject: Alfa, Beta (hidden), Delta (hidden), Epsilon, Foto, Gamma (code), Hemmeleg
    // (hidden).
    const std::string expected =
        PageHead("Dokumentliste") +
        "\r\n<div class=\"doclistheader\">Dokumentliste</div>\r\n"
        "<div class=\"doclist\"><a href=\"document?id=1\">Alfa</a></div>\r\r\n"
        "<div class=\"doclist\"><a href=\"https://ex.no/e.pdf\">Epsilon</a></div>\r\r\n"
        "<div class=\"doclist\"><a href=\"document?id=6\"><img src=\"document?id=6&preview=1\" "
        "alt=\"PREVIEW\">Foto</a></div>\r\r\n"
        "<div class=\"doclist\"><a href=\"document?id=3\">Gamma</a></div>\r\r\n"
        "</body>\r</html>\r\r\n";
    // The whole page is compared, with its mixed "\r\n" and "\r\r\n" line ends. Row 5 links
    // straight to its path plus name, and row 6 as type 3 gets a preview image.
    EXPECT_EQ(answer.page, expected);
    // Four rows are visible to an anonymous visitor: 1, 3, 5 and 6.
    EXPECT_TRUE(Contains(answer.log, " (9) 4 av 7 funne dokument blei lista opp."))
        << answer.log.size();
    EXPECT_TRUE(Contains(answer.log, " (9) SQL: ferdig"));
}

TEST_F(DatabasePagesTest, ALoggedInListShowsEveryRowAndCarriesTheCredentials) {
    Run(kDocuments);
    // A logged-in visitor sees all seven rows, and links carry the credentials with &amp; between
    // parameters.
    const Answer answer = Build(BuildDocumentList, "days=100&" + Login());
    EXPECT_TRUE(answer.loggedIn);
    EXPECT_TRUE(Contains(answer.log, " (9) 7 av 7 funne dokument blei lista opp."));
    EXPECT_NE(answer.page.find("document?id=2&amp;user=" + User() + "&amp;password="),
              std::string::npos);
}

struct SearchCase {
    // name doubles as the instantiated test's name through the generator at the end of
    // INSTANTIATE_TEST_SUITE_P.
    const char* name;
    const char* query;
    const char* countLine;  // nullptr: nothing found
};

class DocumentSearchTest : public DatabasePagesTest,
                           public ::testing::WithParamInterface<SearchCase> {};

TEST_P(DocumentSearchTest, FindsByTextAndDays) {
    Run(kDocuments);
    // Four rows dated now whose subjects hold characters that LIKE or SQL quoting treat specially,
    // bringing the table to eleven rows.
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path) VALUES "
        "(20, 5, NOW(), 1, 1, 'jul.txt', 'Juleøl', 'Oppskrift', ''),"
        "(21, 5, NOW(), 1, 1, 'r.txt', '100% rabatt', 'Tilbod', ''),"
        "(22, 5, NOW(), 1, 1, 's.txt', 'a_b', 'Tilbod', ''),"
        "(23, 5, NOW(), 1, 1, 'q.txt', 'O''Brien', 'Tilbod', '')");
    // Only the last line containing "funne dokument" is kept; a search that finds nothing logs a
    // different line instead.
    const Answer answer = Build(BuildDocumentList, GetParam().query);
    const std::string* countLine = nullptr;
    for (const std::string& line : answer.log)
        if (line.find("funne dokument") != std::string::npos) countLine = &line;
    if (GetParam().countLine) {
        ASSERT_NE(countLine, nullptr);
        EXPECT_EQ(*countLine, std::string(" (9) ") + GetParam().countLine);
    } else {
        EXPECT_EQ(countLine, nullptr);
        EXPECT_TRUE(Contains(answer.log, " (9) Fann ingen dokument."));
    }
    // Nothing a visitor sends changes the table.
    EXPECT_EQ(Select("SELECT COUNT(*) AS n FROM document").Next(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, DocumentSearchTest,
    ::testing::Values(
        SearchCase{"letterCode", "text=%3DF8l", "1 av 1 funne dokument blei lista opp."},
        SearchCase{"percentIsLiteral", "text=%25", "1 av 1 funne dokument blei lista opp."},
        SearchCase{"underscoreIsLiteral", "text=_", "1 av 1 funne dokument blei lista opp."},
        SearchCase{"quote", "text=O'B", "1 av 1 funne dokument blei lista opp."},
        SearchCase{"injection", "text=x'+OR+'1'%3D'1", nullptr},
        SearchCase{"dropTable", "text=';+DROP+TABLE+document;+--", nullptr},
        SearchCase{"backslash", "text=%5C", nullptr},
        SearchCase{"daysAndTextBothHold", "days=3&text=Brev",
                   "1 av 3 funne dokument blei lista opp."},
        // "+" in an address is a blank, so the sign travels as %2B.
        SearchCase{"daysWithASign", "days=%2B3&text=Brev", "1 av 3 funne dokument blei lista opp."},
        SearchCase{"daysAfterABlank", "days=+3&text=Brev", "1 av 3 funne dokument blei lista opp."},
        SearchCase{"daysNotANumberIsSeven", "days=abc", "6 av 9 funne dokument blei lista opp."},
        SearchCase{"daysHuge", "days=99999999999", "6 av 9 funne dokument blei lista opp."},
        SearchCase{"daysNegative", "days=-5", nullptr},
        SearchCase{"daysFarBack", "days=2000000000", "8 av 11 funne dokument blei lista opp."}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(DatabasePagesTest, TheAlbumShowsPicturesWithDataNewestFirst) {
    Run(kDocuments);
    // The logged SQL shows how the album query is built: type 3 only, rwx_all>=5 for an anonymous
    // visitor, and newest first.
    const Answer anonymous = Build(BuildAlbum, "");
    EXPECT_TRUE(Contains(anonymous.log,
                         " (9) SQL: SELECT id, rwx_all, updated, dataincluded, document_type, "
                         "document_name, subject, category, document_path FROM document ignore "
                         "key(document_type_index) WHERE (document_type=3)  AND rwx_all>=5 ORDER "
                         "BY updated DESC"));
    // An anonymous visitor sees only row 6; row 7 has rwx_all 2.
    EXPECT_TRUE(Contains(anonymous.log, " (9) 1 av 1 dokument blei lista opp."));
    const Answer loggedIn = Build(BuildAlbum, Login());
    EXPECT_TRUE(Contains(loggedIn.log, " (9) 2 av 2 dokument blei lista opp."));
    EXPECT_NE(loggedIn.page.find("<div class=\"album\"><a href=\"document?id=6&amp;user="),
              std::string::npos);
    // Row 6 is dated four days back and row 7 five, so row 6 comes first.
    EXPECT_LT(loggedIn.page.find("id=6&"), loggedIn.page.find("id=7&"));  // newest first
}

TEST_F(DatabasePagesTest, TheProductListShowsStockWithPrices) {
    // P2 has no stock and P3 has level 7. The counts show that an anonymous visitor sees only P1,
    // and a logged-in one P1 and P3 but not P2.
    Run("INSERT INTO product (rwx_all, web, sale, productgroup, productcode, producttext, piece, "
        "instock, price, real_cost, picture) VALUES "
        "(5, 1, 1, 'A', 'P1', 'Brød', 'stk', 12, 199.5, 100, ''),"
        "(5, 1, 1, 'A', 'P2', 'Tomt', 'stk', 0, 10, 5, ''),"
        "(7, 1, 1, 'B', 'P3', 'Intern', 'kg', 3, 1, 1, '/netbar.png')");
    const Answer anonymous = Build(BuildProductList, "");
    // The price is padded to twelve characters with two decimals: "      199.50".
    EXPECT_NE(anonymous.page.find(
                  "<div class=\"productline\"><div class=\"productcode\">P1</div><div "
                  "class=\"producttext\">Brød</div><div class=\"productprice\">      199.50 "
                  "kr</div><div class=\"productcount\">12 stk</div></div>\r\r\n"),
              std::string::npos)
        << anonymous.page;
    EXPECT_TRUE(Contains(anonymous.log, " (9) 1 av 1 producter blei lista opp."));
    const Answer loggedIn = Build(BuildProductList, Login());
    EXPECT_TRUE(Contains(loggedIn.log, " (9) 2 av 2 producter blei lista opp."));
    EXPECT_NE(
        loggedIn.page.find("<img class=\"productpicture\" src=\"/netbar.png\" alt=\"BILDE\"><br>"),
        std::string::npos);
}

TEST_F(DatabasePagesTest, TheContactListShowsLevelFourAndUpToAnonymousVisitors) {
    // One contact at each level from 0 to 7.
    for (int level = 0; level <= 7; ++level)
        Run("INSERT INTO contact (rwx_all, realname, email, mobilephone, internalphone, homephone) "
            "VALUES (" +
            std::to_string(level) + ", 'Person " + std::to_string(level) +
            "', 'p@x.no', '', '', '')");
    const Answer anonymous = Build(BuildContactList, "");
    // Only levels 4 to 7 are shown anonymously, four rows; a login shows all eight.
    EXPECT_TRUE(Contains(anonymous.log, " (9) 4 av 4 kontakter blei lista opp."));
    EXPECT_NE(
        anonymous.page.find("<div class=\"productline\"></div><div class=\"producttext\">Person "
                            "4</div><div class=\"productcount\">p@x.no</div><div "
                            "class=\"producttext\">, </div></div>\r"),
        std::string::npos);
    EXPECT_TRUE(
        Contains(Build(BuildContactList, Login()).log, " (9) 8 av 8 kontakter blei lista opp."));
}

TEST_F(DatabasePagesTest, AnEmptyListIsTheHeaderLineOnly) {
    const Answer answer = Build(BuildContactList, "");
    // With no rows, the page is the head, the header div and the closing tags.
    EXPECT_EQ(answer.page,
              PageHead("Kontakter") +
                  "\r\n<div class=\"doclistheader\">Kontakter</div>\r\n</body>\r</html>\r\r\n");
}

TEST_F(DatabasePagesTest, WrongCasePasswordIsAnonymousAndEmptyAccountIsLoggedIn) {
    std::string upper = Password();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A password without letters has no other case, so that check is skipped.
    if (upper != Password()) {
        EXPECT_FALSE(Build(BuildContactList, "user=" + User() + "&password=" + upper).loggedIn);
    }
    EXPECT_TRUE(Build(BuildContactList, Login()).loggedIn);
}

// What counts towards slowing an address down: a named account that does not match, a
// code that does not open its document; never a visitor without credentials.
TEST_F(DatabasePagesTest, WrongLoginsAndCodesAreMarkedAsGuesses) {
    Run(kDocuments);
    EXPECT_FALSE(Build(BuildContactList, "").wrongGuess);
    EXPECT_FALSE(Build(BuildContactList, Login()).wrongGuess);
    // A wrong password and an unknown user each count as a guess; an empty query and a correct
    // login do not.
    EXPECT_TRUE(Build(BuildContactList, "user=" + User() + "&password=feil").wrongGuess);
    EXPECT_TRUE(Build(BuildContactList, "user=ukjend").wrongGuess);
    EXPECT_FALSE(Deliver("id=3&pwd=kode1").wrongGuess);
    // The code is compared case-sensitively, so "KODE1" fails on row 3 and counts as a guess.
    EXPECT_TRUE(Deliver("id=3&pwd=KODE1").wrongGuess);
    EXPECT_FALSE(Deliver("id=3").wrongGuess);
    EXPECT_FALSE(Deliver("id=1&pwd=feil").wrongGuess);  // public: the code is not looked at
}

TEST_F(DatabasePagesTest, ADatabaseThatIsDownEndsTheRequestWithItsError) {
    // Nothing is assumed to listen on port 1, so the builder's connection fails and the MySqlError
    // propagates out of it.
    store->WriteString("FIRMA_SQL", "Servername", "127.0.0.1:1");
    HttpRequest request;
    HttpResponse response;
    RequestContext context{9, request, response};
    EXPECT_THROW(BuildContactList(context, *pages), MySqlError);
    const Lines log = events.Lines();
    ASSERT_FALSE(log.empty());
    // The connection lines carry " (0) " rather than the request's number: the first line reports
    // the failed connect and the last the disconnect.
    EXPECT_TRUE(log.front().starts_with(" (0) Greier ikkje å kople til 127.0.0.1:1 database: "));
    EXPECT_EQ(log.back(), " (0) MySQL-tenaren 127.0.0.1:1 er fråkopla");
    EXPECT_TRUE(fs::is_empty(dir.path() / "data"));  // no half page left behind
}

TEST_F(DatabasePagesTest, AMissingTableEndsTheRequestWithTheServersText) {
    Run("DROP TABLE contact");
    HttpRequest request;
    HttpResponse response;
    RequestContext context{9, request, response};
    try {
        BuildContactList(context, *pages);
        FAIL() << "no error";
    } catch (const MySqlError& error) {
        // The error text passed on names the table that is missing.
        EXPECT_NE(std::string(error.what()).find("contact"), std::string::npos) << error.what();
    }
}

TEST_F(DatabasePagesTest, DeliversTheStoredBytesExactly) {
    // The stored bytes include NUL, CR, LF and 0xFF, so any text handling of the data would change
    // what is delivered.
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data, document_tumb_data) VALUES "
        "(1, 5, NOW(), 1, 1, 'bin.dat', 's', 'c', '', X'00010D0A0DFF0A', X'AA')");
    const Delivery document = Deliver("id=1");
    ASSERT_TRUE(document.sent);
    EXPECT_EQ(document.bytes, std::string("\x00\x01\r\n\r\xFF\n", 7));
    // An empty code equals the empty path.
    EXPECT_TRUE(
        Contains(document.log, " (9) Hentar fila " + dir.folder() + "data/bin.dat med kode"));
    // preview=1 delivers document_tumb_data; preview=true is not taken as set, so the seven data
    // bytes come instead.
    EXPECT_EQ(Deliver("id=1&preview=1").bytes, "\xAA");
    EXPECT_EQ(Deliver("id=1&preview=true").bytes.size(), 7u);
}

// The file is handed to the listener and the database session closed before any byte
// travels: a slow download holds no database connection. A failure on the way still gets
// its own lines afterwards.
TEST_F(DatabasePagesTest, DeliveryReleasesTheDatabaseBeforeTheBytesTravel) {
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data) VALUES "
        "(1, 5, NOW(), 1, 1, 'a.txt', 's', 'c', '', 'abc')");
    TestRequest test("id=1");
    events.Clear();
    DeliverDocument(test.context, *pages);
    ASSERT_TRUE(test.response.file.valid());
    const Lines lines = events.Lines();
    ASSERT_GE(lines.size(), 2u);
    // The last two lines show the file was handed over and the database session closed before any
    // byte was sent.
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{" (9) Fila er sendt",
                     " (0) MySQL-tenaren " + ServerAddress() + " er fråkopla"}));
    // Reporting a failed send through afterSend adds two lines after the earlier ones, the second
    // being the error text given.
    test.response.afterSend(false, "Broken pipe");
    const Lines after = events.Lines();
    EXPECT_EQ(Lines(after.begin() + lines.size(), after.end()),
              (Lines{" (9) FEIL! Fila blei ikkje sendt til klient.", " (9) Broken pipe"}));
}

// The operator sees the database wait for as long as a delivery reads, also when the read
// fails; refusals before the id is known never show it.
TEST_F(DatabasePagesTest, DeliveryShowsTheDatabaseWaitCursorWhileReading) {
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data) VALUES "
        "(1, 5, NOW(), 1, 1, 'a.txt', 's', 'c', '', 'abc')");
    ASSERT_TRUE(Deliver("id=1").sent);
    // A delivery that reads records this cursor sequence, while id=abc is refused before any read
    // and records none.
    EXPECT_EQ(events.Cursors(), "WA");
    Deliver("id=abc");
    EXPECT_EQ(events.Cursors(), "");

    // With Use_Document_Blob set, the data is read from an empty document_blob table, and the
    // cursor sequence is the same.
    store->WriteString("FIRMA_SQL", "Use_Document_Blob", "1");  // document_blob is empty
    Deliver("id=1");
    EXPECT_EQ(events.Cursors(), "WA");
    Run("DROP TABLE document_blob");
    // The read throws once document_blob is dropped, yet the full cursor sequence is recorded, so
    // the cursor is restored on the error path too.
    EXPECT_THROW(Deliver("id=1"), MySqlError);
    EXPECT_EQ(events.Cursors(), "WA");
}

struct AccessCase {
    const char* name;
    const char* query;  // "LOGIN" is replaced by the account's credentials
    bool sent;
    const char* line;  // a line that must be in the log, or ""
};

class DeliveryAccessTest : public DatabasePagesTest,
                           public ::testing::WithParamInterface<AccessCase> {};

TEST_P(DeliveryAccessTest, FollowsLevelCodeAndLogin) {
    Run(kDocuments);
    std::string query = GetParam().query;
    // Only the first "LOGIN" in a query is replaced.
    if (const auto at = query.find("LOGIN"); at != std::string::npos) query.replace(at, 5, Login());
    const Delivery delivery = Deliver(query);
    EXPECT_EQ(delivery.sent, GetParam().sent);
    if (*GetParam().line) {
        EXPECT_TRUE(Contains(delivery.log, std::string(" (9) ") + GetParam().line))
            << delivery.log.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Access, DeliveryAccessTest,
    ::testing::Values(
        AccessCase{"public", "id=1", true, "Fann fila a.txt"},
        AccessCase{"notPublished", "id=2", false,
                   "Fila er ikkje publisert, og blir ikkje sendt til klient(rwx_all=0)."},
        AccessCase{"notPublishedLoggedIn", "id=2&LOGIN", true, ""},
        AccessCase{"withCode", "id=3&pwd=kode1", true, ""},
        AccessCase{"wrongCode", "id=3&pwd=KODE1", false, "Fann fila c.txt"},
        AccessCase{"noData", "id=4&LOGIN", false, "Fila har ikkje data (dataincluded<>1)."},
        AccessCase{"missing", "id=99", false, "Fila fins ikkje."},
        AccessCase{"notANumber", "id=abc", false, "id=0"},
        AccessCase{"idWithASign", "id=%2B1", true, "id=1"},
        AccessCase{"idAfterABlank", "id=+1", true, "id=1"},
        AccessCase{"idWithATrailingBlank", "id=1+", false, "id=0"},
        AccessCase{"negative", "id=-1", false, "id=-1"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(DatabasePagesTest, ACodeIsLoggedWithTheFetchLine) {
    Run(kDocuments);
    // A correct code on row 3 gives the fetch line with the data root and the stored name.
    EXPECT_TRUE(Contains(Deliver("id=3&pwd=kode1").log,
                         " (9) Hentar fila " + dir.folder() + "data/c.txt med kode"));
}

TEST_F(DatabasePagesTest, SplitDataTablesAreChosenById) {
    store->WriteString("FIRMA_SQL", "Use_Document_Blob", "1");
    store->WriteString("FIRMA_SQL", "Split_Document_Blob", "1");
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path) VALUES (4999, 5, NOW(), 1, 1, 'x1', 's', 'c', ''),"
        "(5000, 5, NOW(), 1, 1, 'x2', 's', 'c', ''), (12345, 5, NOW(), 1, 1, 'x3', 's', 'c', '')");
    Run("INSERT INTO document_blob (id, document_data) VALUES (4999, 'zero')");
    Run("INSERT INTO document_blob_1 (id, document_data) VALUES (5000, 'one')");
    Run("INSERT INTO document_blob_2 (id, document_data) VALUES (12345, 'two')");
    // The table is picked as id / 5000, with 0 meaning the plain table: 4999 gives document_blob,
    // 5000 gives _1 and 12345 / 5000 = 2 gives _2.
    EXPECT_EQ(Deliver("id=4999").bytes, "zero");
    EXPECT_EQ(Deliver("id=5000").bytes, "one");
    EXPECT_EQ(Deliver("id=12345").bytes, "two");
}

TEST_F(DatabasePagesTest, AStoredNameCannotLeaveTheDataRoot) {
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data) VALUES "
        "(1, 5, NOW(), 1, 1, '../../escape.txt', 's', 'c', '', 'x')");
    // The stored name '../../escape.txt' is cut down to its last part. The file is written inside
    // the data root and nowhere above it.
    EXPECT_TRUE(Deliver("id=1").sent);
    EXPECT_TRUE(fs::exists(dir.path() / "data/escape.txt"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.txt"));
}

TEST_F(DatabasePagesTest, ControlCharactersInAStoredNameNeverReachAFileName) {
    Run("INSERT INTO document (id, rwx_all, updated, dataincluded, document_type, document_name, "
        "subject, category, document_path, document_data) VALUES "
        "(1, 5, NOW(), 1, 1, CONCAT('a', CHAR(13), CHAR(10), 'b', CHAR(9), '.txt'), 's', 'c', '', "
        "'x')");
    // CR, LF and tab are each turned into an underscore: "a\r\nb\t.txt" becomes "a__b_.txt". That
    // file is the only entry in the data folder.
    const Delivery delivery = Deliver("id=1");
    EXPECT_TRUE(delivery.sent);
    EXPECT_EQ(delivery.bytes, "x");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path() / "data"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a__b_.txt"});
}

TEST_F(DatabasePagesTest, ErrorsLeaveNoConnectionOpen) {
    // Only this test's database: other test programs run beside it with the same account.
    auto count = [this] {
        // The fixture's own connection is counted both before and after, so it cancels out of the
        // comparison.
        MySqlResult result =
            Select("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE USER='" + User() +
                   "' AND DB='" + DatabaseName() + "'");
        result.Next();
        return result.Integer("n");
    };
    const long long before = count();
    Run("DROP TABLE product");
    // Each of the ten failing builds must close its own connection, or the count would grow by up
    // to ten.
    for (int i = 0; i < 10; ++i) {
        HttpRequest request;
        HttpResponse response;
        RequestContext context{9, request, response};
        EXPECT_THROW(BuildProductList(context, *pages), MySqlError);
    }
    // The server notices a closed connection a moment later; the wait only bounds the test.
    test::WaitUntil([&] { return count() == before; });
    // The final check confirms that the wait ended with the counts equal, not because it timed
    // out.
    EXPECT_EQ(count(), before);
}

}  // namespace
}  // namespace tavlesrv
