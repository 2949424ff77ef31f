/*
 * Tests the request dispatcher through a fixture that builds settings, two page roots, a
 * stylesheet and stub database routes in a temporary folder, then hands it requests built by hand.
 * Get parses a target the way the tests need: it splits off the query, decodes the path, adds form
 * parameters ahead of query parameters, clears the recorded log and calls HandleRequest.
 * Assertions read the recorded log lines and the list of route hooks that ran. A derived fixture
 * swaps in a fresh ServerState and a document route that marks wrong codes. It calls Plan before
 * each request to check how repeated guesses from one address are slowed and refused.
 */
#include "server/Dispatcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/LogHook.h"
#include "server/FileSender.h"
#include "server/PageFrame.h"
#include "settings/FolderRegistry.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/settings/SettingsStoreFixture.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class DispatcherTest : public test::SettingsStoreFixture {
protected:
    // The settings file is opened before the FolderRegistry and Stylesheet are built on top of the
    // store. The roots list data/ before www/, so generated pages and pictures resolve under
    // data/.
    void SetUp() override {
        store->OpenSettings(IniPath());
        store->PutSetting("Firma_Navn", "Bakeri AS");
        fs::create_directories(dir.path() / "data");
        fs::create_directories(dir.path() / "www/sub");
        test::WriteFileBytes(dir.path() / "www/hello.txt", "hello");
        // A static file whose name differs from the album route only in case, so the route table
        // can be shown to match paths case-sensitively.
        test::WriteFileBytes(dir.path() / "www/Album", "a static file named Album");
        // Sits beside www/, not inside it, so the traversal and symlink cases have a real file to
        // reach if a check lets them through.
        test::WriteFileBytes(dir.path() / "outside.txt", "secret");
        roots = {dir.folder() + "data/", dir.folder() + "www/"};
        folders = std::make_unique<FolderRegistry>(*store, *environment, nullptr);
        stylesheet = std::make_unique<Stylesheet>(roots, *folders);
        // Each hook records its name in calls, and the list hook also records the user, so tests
        // can tell which route ran and which user parameter won.
        routes.documentList = [this](RequestContext& context) {
            calls.push_back("documentlist:" + context.User);
        };
        routes.album = [this](RequestContext&) { calls.push_back("album"); };
        // Throws so that a route failure can be checked as a 500 answer carrying this text.
        routes.document = [](RequestContext&) { throw std::runtime_error("Tabellen finst ikkje"); };
        dispatcher =
            std::make_unique<Dispatcher>(logger, state, *store, roots, *stylesheet, routes);
        // The working folder is saved here and restored in TearDown, so later tests do not inherit
        // the temporary folder.
        previousFolder = fs::current_path();
        fs::current_path(dir.path());  // the pictures are written to the current folder
    }
    void TearDown() override { fs::current_path(previousFolder); }

    // Defaults give a plain GET from one fixed address with no form body.
    HttpResponse Get(const std::string& target, const std::string& method = "GET",
                     const std::string& formBody = "", const std::string& address = "10.0.0.5") {
        HttpRequest request;
        request.method = method;
        request.target = target;
        // With no '?', substr(0, npos) keeps the whole target as the path and rawQuery stays
        // empty.
        const auto question = target.find('?');
        request.rawPath = target.substr(0, question);
        if (question != std::string::npos) request.rawQuery = target.substr(question + 1);
        request.path = DecodePath(request.rawPath);
        request.clientAddress = address;
        // The form body goes in first. In the formBeforeQuery case the form's user therefore
        // reaches the route ahead of the query's.
        if (!formBody.empty())
            AppendParameters(request.parameters, formBody, ParameterCharset::Utf8);
        AppendParameters(request.parameters, request.rawQuery, ParameterCharset::Utf8);
        // Clearing here makes the log hold only this request's lines. The request counter in state
        // is not reset, so numbering carries on across calls.
        events.Clear();
        return dispatcher->HandleRequest(request);
    }

    // The log line naming the file that was sent, or empty.
    std::string SentPath() {
        // Returns the whole matching line, which includes the root folder, so callers look for a
        // substring of it.
        for (const std::string& line : events.Lines())
            if (line.find("Sendar fila ") != std::string::npos) return line;
        return {};
    }

    // Every log line the dispatcher writes through logger lands here.
    test::RecordingEvents events;
    ServerLogger logger{events, ProcessLogSink()};
    // ServeFiles starts off. Tests that need static files from www/ switch it on.
    ServerState state;
    PageRoots roots;
    std::unique_ptr<FolderRegistry> folders;
    std::unique_ptr<Stylesheet> stylesheet;
    DatabaseRoutes routes;
    std::vector<std::string> calls;
    std::unique_ptr<Dispatcher> dispatcher;
    fs::path previousFolder;
};

TEST_F(DispatcherTest, WritesTheThreeRequestLinesWithPasswordsMasked) {
    // The command line keeps the raw target with the password value replaced. The parameter line
    // shows decoded values, so %20 appears as a space.
    Get("/documentlist?Text=a%20b&user=kari&password=hemmelig");
    const Lines lines = events.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              " (1) Kommando: GET Dokument:/documentlist?Text=a%20b&user=kari&password=*** frå "
              "10.0.0.5");
    EXPECT_EQ(lines[1], " (1) URI: /documentlist");
    EXPECT_EQ(lines[2], " (1) PARAMETERE:\r\nText=a b\r\nuser=kari\r\npassword=***\r\n");
    EXPECT_EQ(calls, Lines{"documentlist:kari"});
}

// The parameter lines show the query split at "&" as sent: a bare name stays bare and an
// empty piece is an empty line.
TEST_F(DispatcherTest, ParameterLinesAreThePiecesAsSent) {
    // A bare "password" with no '=' has no value to mask and is shown as sent. No user is given,
    // so the hook records an empty user.
    Get("/documentlist?foo&&text=x&password&");
    const Lines lines = events.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], " (1) PARAMETERE:\r\nfoo\r\n\r\ntext=x\r\npassword\r\n\r\n");
    EXPECT_EQ(calls, Lines{"documentlist:"});
}

TEST_F(DispatcherTest, DocumentCodesAreMaskedLikePasswords) {
    // Masking ignores case for pwd/PWD/Pwd, leaves an empty value empty and leaves "pw" alone.
    // Form pieces are listed before query pieces.
    Get("/documentlist?PWD=kode1&Pwd=&text=x", "POST", "pwd=kode2&pw=synleg");
    const Lines lines = events.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              " (1) Kommando: POST Dokument:/documentlist?PWD=***&Pwd=&text=x frå 10.0.0.5");
    EXPECT_EQ(lines[2],
              " (1) PARAMETERE:\r\npwd=***\r\npw=synleg\r\nPWD=***\r\nPwd=\r\ntext=x\r\n");
}

// Decoded CR LF in the path and the parameters, and a terminal escape: each request still
// writes exactly its own lines, and each line is one line.
TEST_F(DispatcherTest, RequestTextCannotForgeALogLine) {
    // Files are switched on so the forged path reaches the static-file lookup, which refuses it
    // and logs the last line.
    state.ServeFiles = true;
    // The command line escapes the decoded CR LF of the path as \r\n but keeps the raw query. The
    // URI line keeps the raw path. The parameter line decodes and then escapes, so ESC appears as
    // \x1b.
    Get("/a%0D%0A%20(1)%20Kommando:%20GET%20Dokument:/admin?"
        "text=x%0D%0A%20(9)%20Kommando:%20GET&user=%1B[2J");
    EXPECT_EQ(
        events.Lines(),
        (Lines{" (1) Kommando: GET Dokument:/a\\r\\n (1) Kommando: GET Dokument:/admin?"
               "text=x%0D%0A%20(9)%20Kommando:%20GET&user=%1B[2J frå 10.0.0.5",
               " (1) URI: /a%0D%0A%20(1)%20Kommando:%20GET%20Dokument:/admin",
               " (1) PARAMETERE:\r\ntext=x\\r\\n (9) Kommando: GET\r\nuser=\\x1b[2J\r\n",
               " (1) Forespørsel ferdig.",
               " (1) FEIL: ugyldig filsti avvist: a\\r\\n (1) Kommando: GET Dokument:/admin"}));
}

TEST_F(DispatcherTest, LongRequestTextIsCutInTheLog) {
    // 1 << 20 is 1048576 bytes. The query piece "text=" plus the value is 1048581 bytes, cut to
    // 2048 bytes ("text=" plus 2043 v). The parameter value alone is cut to 2048 bytes with its
    // full length 1048576.
    const std::string value(1 << 20, 'v');
    Get("/documentlist?text=" + value);
    const Lines lines = events.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], " (1) Kommando: GET Dokument:/documentlist?text=" + std::string(2043, 'v') +
                            "... (kutta, 1048581 bytes) frå 10.0.0.5");
    EXPECT_EQ(lines[2], " (1) PARAMETERE:\r\ntext=" + std::string(2048, 'v') +
                            "... (kutta, 1048576 bytes)\r\n");
    // The route still gets the whole value.
    EXPECT_EQ(calls, Lines{"documentlist:"});
}

TEST_F(DispatcherTest, NumbersEveryRequest) {
    Get("/nothing");
    Get("/nothing");
    // The log was cleared by the second Get, so its first line carries the counter value 2.
    EXPECT_EQ(events.Lines().front().substr(0, 4), " (2)");
    EXPECT_EQ(state.RequestCounter.load(), 2);
}

// One routing case. A non-empty form makes Get send a POST.
struct RouteCase {
    const char* name;
    const char* target;
    const char* form;
    // Matched as a substring of the send log line, which starts with the root folder.
    const char* sent;  // the file sent, or "" when a route hook was called or nothing sent
    // Hooks expected to run, in order.
    Lines calls;
};

class DispatcherRouteTest : public DispatcherTest,
                            public ::testing::WithParamInterface<RouteCase> {};

TEST_P(DispatcherRouteTest, RoutesByTheWholePath) {
    const RouteCase& c = GetParam();
    state.ServeFiles = true;
    Get(c.target, *c.form ? "POST" : "GET", c.form);
    const std::string sent = SentPath();
    if (*c.sent) {
        EXPECT_NE(sent.find(c.sent), std::string::npos) << sent;
    } else {
        EXPECT_EQ(sent, "");
    }
    EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, DispatcherRouteTest,
    ::testing::Values(
        RouteCase{"root", "/", "", "data/index.html...", {}},
        RouteCase{"empty", "", "", "data/index.html...", {}},
        RouteCase{
            "searchFormWithoutText", "/documentlist?text=", "", "data/finddocuments.html...", {}},
        RouteCase{"daysInCapitals", "/documentlist?DAYS=0", "", "", {"documentlist:"}},
        RouteCase{"formBeforeQuery",
                  "/documentlist?user=query",
                  "text=x&user=form",
                  "",
                  {"documentlist:form"}},
        RouteCase{"onlyCodeAndUser",
                  "/documentlist",
                  "pwd=1&user=u&password=p",
                  "data/finddocuments.html...",
                  {}},
        RouteCase{"album", "/album", "", "", {"album"}},
        RouteCase{"albumInCapitalsIsAFile", "/Album", "", "www/Album...", {}},
        RouteCase{"picture", "/netbar.png", "", "data/netbar.png...", {}},
        RouteCase{"staticFile", "/hello.txt", "", "www/hello.txt...", {}}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(DispatcherTest, SendsAPageWithItsHeaderLines) {
    const HttpResponse response = Get("/");
    ASSERT_TRUE(response.file.valid());
    EXPECT_EQ(response.contentType, "text/html");
    const Lines lines = events.Lines();
    // The first three lines are the request lines and are skipped, so the tail holds only the send
    // report.
    const Lines tail(lines.begin() + 3, lines.end());
    EXPECT_EQ(tail,
              (Lines{" (1) Sendar fila " + dir.folder() + "data/index.html...",
                     " (1)  - ContentType: text/html", " (1)  - ContentEncoding: ",
                     " (1)  - ContentDispotion: filename=index.html", " (1)  - ContentVersion: ",
                     " (1) Fila er sendt"}));
    // A failure while the listener streams the file adds its two lines afterwards; a
    // successful send adds nothing.
    response.afterSend(true, "");
    EXPECT_EQ(events.Lines().size(), lines.size());
    response.afterSend(false, "Broken pipe");
    const Lines after = events.Lines();
    EXPECT_EQ(Lines(after.end() - 2, after.end()),
              (Lines{" (1) FEIL! Fila blei ikkje sendt til klient.", " (1) Broken pipe"}));
}

// Beside the pages, not in the working folder with the settings and certificate files.
TEST_F(DispatcherTest, PicturesAreWrittenBesideThePagesAndMayBeCached) {
    // The picture is generated on request into the first root, data/, and its size shows real
    // content was written.
    const HttpResponse response = Get("/contact.png");
    ASSERT_TRUE(response.file.valid());
    EXPECT_TRUE(fs::exists(dir.path() / "data/contact.png"));
    EXPECT_FALSE(fs::exists(dir.path() / "contact.png"));
    EXPECT_TRUE(response.allowNotModified);
    EXPECT_GT(response.fileSize, 100u);
}

TEST_F(DispatcherTest, TheStylesheetRouteSaysItMakesTheFile) {
    const HttpResponse response = Get("/tavlesrv.css");
    ASSERT_TRUE(response.file.valid());
    // Index 3 is the first line after the three request lines.
    EXPECT_EQ(events.Lines()[3], " (1) Lagar CSS-fila tavlesrv.css");
    EXPECT_EQ(response.contentType, "text/css");
    EXPECT_TRUE(response.allowNotModified);
}

TEST_F(DispatcherTest, StaticFilesOffProducesNothing) {
    // ServeFiles is off by default here, so the file in www/ is not sent and the log ends with the
    // finish line.
    const HttpResponse response = Get("/hello.txt");
    EXPECT_FALSE(response.Produced());
    EXPECT_EQ(events.Lines().back(), " (1) Forespørsel ferdig.");
}

// A named pipe or a folder in the HTTP root must not hold the request (opening a pipe for
// reading would wait for a writer for ever) and the log names the true reason.
TEST_F(DispatcherTest, OnlyRegularFilesAreSentFromTheHttpRoot) {
    state.ServeFiles = true;
    // A named pipe made with mode 0600 inside www/, next to the folder sub made in SetUp.
    ASSERT_EQ(::mkfifo((dir.folder() + "www/pipe").c_str(), 0600), 0);
    struct Case {
        std::string target;
        std::string reason;
    };
    int number = 0;
    for (const Case& c : {Case{"/pipe", "ikkje ei vanleg fil (namngjeven røyr)"},
                          Case{"/sub", "Is a directory"}}) {
        const HttpResponse response = Get(c.target);
        // The fixture state is fresh for each test, so a local count matches the request numbers 1
        // and 2.
        const std::string prefix = " (" + std::to_string(++number) + ") ";
        EXPECT_FALSE(response.Produced()) << c.target;
        const Lines lines = events.Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], prefix + "FEIL! Fila blei ikkje sendt til klient.");
        EXPECT_EQ(lines.back(),
                  prefix + "Kan ikkje opne fila " + dir.folder() + "www" + c.target + ": " + c.reason);
    }
}

TEST_F(DispatcherTest, AMissingStaticFileIsLoggedAndProducesNothing) {
    state.ServeFiles = true;
    const HttpResponse response = Get("/missing.txt");
    EXPECT_FALSE(response.Produced());
    const Lines lines = events.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], " (1) FEIL! Fila blei ikkje sendt til klient.");
    EXPECT_NE(lines.back().find("missing.txt"), std::string::npos);
}

TEST_F(DispatcherTest, PathsLeadingOutOfTheRootAreRefused) {
    state.ServeFiles = true;
    // A link inside www/ that points at outside.txt. It must be refused even though its own path
    // stays in the root.
    fs::create_symlink(dir.path() / "outside.txt", dir.path() / "www/link.txt");
    for (const char* target :
         {"/../outside.txt", "/sub/../../outside.txt", "/%2E%2E/outside.txt",
          "/sub%5C..%5C..%5Coutside.txt", "/hello.txt%00.png", "/link.txt", "/hello%0D%0A.txt"}) {
        const HttpResponse response = Get(target);
        EXPECT_FALSE(response.Produced()) << target;
        EXPECT_TRUE(events.Lines().back().starts_with(
            " (" + std::to_string(state.RequestCounter.load()) + ") FEIL: "))
            << target << ": " << events.Lines().back();
    }
}

// Document codes guessed from one address: the routes say which tries were wrong. The
// listener asks for the plan first and waits out its delay on a timer; here the request
// runs at once after its plan, unless refused.
class DispatcherGuessTest : public DispatcherTest {
protected:
    void SetUp() override {
        DispatcherTest::SetUp();
        // Any code other than "rett" marks the try as wrong, which is what the dispatcher counts
        // per address.
        routes.document = [this](RequestContext& context) {
            calls.push_back("document");
            if (context.Pwd != "rett") context.WrongGuess = true;
        };
        // A fresh state keeps these counters and the request numbers apart from the fixture's own
        // state.
        guessState = std::make_unique<ServerState>();
        dispatcher =
            std::make_unique<Dispatcher>(logger, *guessState, *store, roots, *stylesheet, routes);
    }

    // Plan runs first and its log lines are kept apart. The request itself is sent only when the
    // plan does not refuse it, and the plan is returned for checks.
    RequestPlan Try(const std::string& target, const std::string& address = "10.0.0.5") {
        HttpRequest request;
        request.path = target.substr(0, target.find('?'));
        request.clientAddress = address;
        AppendParameters(request.parameters, target.substr(target.find('?') + 1),
                         ParameterCharset::Utf8);
        events.Clear();
        const RequestPlan plan = dispatcher->Plan(request);
        for (const std::string& line : events.Lines()) planLines.push_back(line);
        // Get clears the log again, so planning lines survive only in planLines.
        if (!plan.refused) Get(target, "GET", "", address);
        return plan;
    }

    std::unique_ptr<ServerState> guessState;
    std::vector<std::string> planLines;  // what planning logged
};

TEST_F(DispatcherGuessTest, TenWrongCodesSlowTheAddressDownWithOneLine) {
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Try("/document?id=3&pwd=feil" + std::to_string(i)).delay.count(), 0);

    EXPECT_TRUE(planLines.empty());
    // The eleventh try is the first to be slowed, by 1000 ms, and is still let through.
    const RequestPlan slowed = Try("/document?id=3&pwd=feil10");
    EXPECT_EQ(slowed.delay, std::chrono::milliseconds(1000));
    EXPECT_FALSE(slowed.refused);
    EXPECT_EQ(slowed.reportKind, "bremsa forsøk frå 10.0.0.5");
    EXPECT_EQ(slowed.report, "forsøk frå 10.0.0.5 ventar 1000 ms");
    // The number 10 is that of the last request that ran, since this plan is logged before its own
    // request is numbered.
    const std::string announced =
        " (10) FEIL: 10.0.0.5 har prøvd feil innlogging eller kode 10 gonger på eitt minutt; "
        "vidare forsøk blir spreidde ut, med dobbelt så lang venting for kvart";
    // Said once, before the request is numbered (it is planned first).
    EXPECT_EQ(planLines, std::vector<std::string>{announced});
    // Ten plain tries plus the slowed one all reached the route.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "document"), 11);
    // Every further try waits longer, the right one too.
    EXPECT_EQ(Try("/document?id=3&pwd=rett").delay, std::chrono::milliseconds(3000));
    // Requests without credentials, and other addresses, go at once.
    EXPECT_EQ(Try("/document?id=3").delay.count(), 0);
    EXPECT_EQ(Try("/document?id=3&pwd=feil", "10.0.0.6").delay.count(), 0);
    // Eleven earlier calls, plus the right-code, no-code and other-address tries, make 14. The
    // warning was still logged only once.
    EXPECT_EQ(calls.size(), 14u);
    EXPECT_EQ(planLines.size(), 1u);
}

TEST_F(DispatcherGuessTest, AThirdWaitingTryIsRefusedWith503) {
    // Ten wrong tries bring this address to the point where further tries must wait.
    for (int i = 0; i < 10; ++i) Try("/document?id=3&pwd=feil");
    calls.clear();
    // Planned one after the other without their waits passing: two wait, the third is refused.
    EXPECT_FALSE(Try("/document?id=3&pwd=feil").refused);
    EXPECT_FALSE(Try("/document?id=3&pwd=feil").refused);
    const RequestPlan third = Try("/document?id=3&pwd=feil");
    EXPECT_TRUE(third.refused);
    EXPECT_EQ(third.report, "for mange forsøk ventar alt frå 10.0.0.5, svarar 503");
    EXPECT_EQ(calls.size(), 2u);  // the refused one never reached its route
}

TEST_F(DispatcherTest, OnlyTheDatabaseRoutesArePlannedForTheDatabase) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/", false},
        {"/tavlesrv.css", false},
        {"/netbar.png", false},
        {"/documentlist", false},  // the search form
        {"/documentlist?days=7", true},
        {"/documentlist?text=brev", true},
        {"/document?id=1", true},
        {"/album", true},
        {"/productlist", true},
        {"/contactlist", true},
        {"/side.html", false},
        {"/album/x.html", false},
    };
    for (const auto& [target, database] : cases) {
        HttpRequest request;
        request.path = target.substr(0, target.find('?'));
        if (target.find('?') != std::string::npos)
            AppendParameters(request.parameters, target.substr(target.find('?') + 1),
                             ParameterCharset::Utf8);
        EXPECT_EQ(dispatcher->Plan(request).database, database) << target;
    }
}

TEST_F(DispatcherTest, AnErrorInARouteIsAnsweredWith500AndItsText) {
    // The stub document route throws, and the text of the error becomes the plain-text body.
    const HttpResponse response = Get("/document?id=1");
    EXPECT_EQ(response.status, 500u);
    EXPECT_EQ(response.body.value_or(""), "Tabellen finst ikkje");
    EXPECT_EQ(response.contentType, "text/plain; charset=utf-8");
}

TEST_F(DispatcherTest, RoutesWithoutABuilderProduceNothing) {
    // These routes are planned for the database but have no hook set in this fixture, so no answer
    // is produced.
    EXPECT_FALSE(Get("/productlist").Produced());
    EXPECT_FALSE(Get("/contactlist").Produced());
}

TEST_F(DispatcherTest, SendFileNamesOddFilesSafely) {
    test::WriteFileBytes(dir.path() / "www/Årsrapport 2024 #1.PDF", "%PDF");
    HttpRequest request;
    HttpResponse response;
    // SendFile is called directly with context number 7, without a request through the dispatcher.
    RequestContext context{7, request, response};
    SendFile(context, logger, SendableFile{dir.folder() + "www/Årsrapport 2024 #1.PDF", {}, {}});
    // The upper-case .PDF extension still gives the PDF type.
    EXPECT_EQ(response.contentType, "application/pdf");
    // Spaces and '#' each become '_' in the filename header. The letter Å is kept.
    EXPECT_EQ(response.headers.front().second, "filename=Årsrapport_2024__1.PDF");
    EXPECT_EQ(response.fileSize, 4u);
}

TEST_F(DispatcherTest, SendFileWithoutANameOnlySaysSo) {
    HttpRequest request;
    HttpResponse response;
    RequestContext context{3, request, response};
    // A default SendableFile has no name. Only the missing-name line is logged, under the
    // context's number 3, and nothing is produced.
    SendFile(context, logger, SendableFile{});
    EXPECT_EQ(events.Lines(), Lines{" (3) Mangler filnavn."});
    EXPECT_FALSE(response.Produced());
}

TEST_F(DispatcherTest, AnEmptyFileIsSentWithLengthZero) {
    test::WriteFileBytes(dir.path() / "www/empty.txt", "");
    HttpRequest request;
    HttpResponse response;
    RequestContext context{4, request, response};
    // An empty file still gets an open handle, with a size of 0.
    SendFile(context, logger, SendableFile{dir.folder() + "www/empty.txt", {}, {}});
    ASSERT_TRUE(response.file.valid());
    EXPECT_EQ(response.fileSize, 0u);
}

}  // namespace
}  // namespace tavlesrv
