#include "server/StartPage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

using test::ReadRest;

namespace fs = std::filesystem;
using test::ReadFileBytes;

std::string Head(const std::string& title) {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
           "\"http://www.w3.org/TR/html4/loose.dtd\">\r\r<html lang=\"no\">\r<head>\r<title>" +
           title +
           "</title>\r<link rel=\"stylesheet\" href=\"tavlesrv.css\" type=\"text/css\" "
           "media=\"screen\">\r<link rel=\"shortcut icon\" href=\"/netbar.png\"><meta "
           "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r<meta "
           "name=\"viewport\" content=\"width=device-width, initial-scale=1, maximum-scale=1\" "
           "/>\r</head>\r<body>";
}

std::string ExpectedStartPage(const std::string& company) {
    return Head(company) +
           "<div class=\"header\"><img class=\"fullimage\" src=\"netbar.png\" alt=\"Kvernstad\">"
           "<div class=\"leftdiv\">Kvernstad 11\xE2\x85\x9E<br><br>" +
           company +
           "</div></div><div>"
           "<div class=\"button\"><a href=\"/contactlist\"><img "
           "src=\"contact.png\"><br>Kontakter</a></div>"
           "<div class=\"button\"><a href=\"/documentlist\"><img "
           "src=\"document.png\"><br>Dokumenter</a></div>"
           "<div class=\"button\"><a href=\"/productlist\"><img "
           "src=\"product.png\"><br>Lagerliste</a></div>"
           "<div class=\"button\"><a href=\"/album\"><img src=\"album.png\"><br>Album</a></div>"
           "</div>\r\n"
           "</body>\r</html>\r\r\n";
}

class StartPageTest : public test::SettingsStoreFixture {
protected:
    StartPageTest() {
        store->OpenSettings(IniPath());
        fs::create_directory(roots.DataRoot);
    }

    PageRoots roots{dir.folder() + "data/", dir.folder() + "http/"};
};

TEST_F(StartPageTest, StartPageIsExactAndReadsTheCompanyEachTime) {
    // In this order on one store: the name is read at each build.
    // The name as text in the title and the header, plain names exactly as they are.
    const std::pair<std::optional<std::string>, std::string> companies[] = {
        {std::nullopt, ""},
        {"Bakeri AS", "Bakeri AS"},
        {"Bakeri & Co <AS>", "Bakeri &amp; Co &lt;AS&gt;"}};
    for (const auto& [company, shown] : companies) {
        SCOPED_TRACE(company.value_or("(missing)"));
        if (company) store->PutSetting("Firma_Navn", *company);
        const std::string expected = ExpectedStartPage(shown);

        const SendableFile sent = BuildStartPage(roots, *store);
        EXPECT_EQ(sent.path, roots.DataRoot + "index.html");
        ASSERT_TRUE(sent.opened.valid());
        EXPECT_EQ(ReadRest(sent.opened.get()), expected);
        EXPECT_EQ(ReadFileBytes(sent.path), expected);
    }
}

TEST_F(StartPageTest, SearchFormIsExact) {
    const std::string expected =
        Head("Kvernstad Dokument") + "\r\n" +
        "<div class=\"doclistheader\">Dokuments\xC3\xB8k</div>\r\n" +
        "<form name=\"q_resource\" id=\"q_resource\" method=\"post\" action=\"?\">\r"
        "<label>Leit etter:<br> <input name=\"text\" type=\"text\" id=\"text\" size=\"20\" "
        "value=\"\"></label>\r"
        "<input type=\"submit\" name=\"Submit\" value=\"Vis\"><br><br><label>Dager:<br> <input "
        "name=\"days\" type=\"text\" id=\"days\" size=\"20\" value=\"\"></label>\r"
        "<br><br><label>Kode:<br> <input name=\"pwd\" type=\"text\" id=\"pwd\" size=\"20\" "
        "value=\"\"></label>\r"
        "<br><br><label>Brukernavn:<br> <input name=\"user\" type=\"text\" id=\"user\" "
        "size=\"20\" value=\"\"></label>\r"
        "<br><br><label>Passord:<br> <input name=\"password\" type=\"password\" "
        "id=\"password\" size=\"20\" value=\"\"></label>\r"
        "</form>\r\n" +
        "</body>\r</html>\r\r\n";

    const SendableFile sent = BuildSearchForm(roots);
    EXPECT_EQ(sent.path, roots.DataRoot + "finddocuments.html");
    ASSERT_TRUE(sent.opened.valid());
    EXPECT_EQ(ReadRest(sent.opened.get()), expected);
    EXPECT_EQ(ReadFileBytes(sent.path), expected);
}

TEST_F(StartPageTest, FileNameIsAppendedToTheDataRootWithoutASeparator) {
    const PageRoots bare{dir.folder() + "data", ""};
    EXPECT_EQ(BuildStartPage(bare, *store).path, dir.folder() + "dataindex.html");
    EXPECT_EQ(BuildSearchForm(bare).path, dir.folder() + "datafinddocuments.html");
    EXPECT_TRUE(fs::is_regular_file(dir.folder() + "dataindex.html"));
    EXPECT_TRUE(fs::is_regular_file(dir.folder() + "datafinddocuments.html"));
}

TEST_F(StartPageTest, ConcurrentBuildsEachSendAWholePage) {
    // Long enough that a page takes more than one write.
    const std::string company = "Bakeri " + std::string(100 * 1024, 'B');
    store->PutSetting("Firma_Navn", company);
    const std::string expected = ExpectedStartPage(company);

    constexpr int kThreads = 16;
    constexpr int kBuilds = 10;
    std::vector<int> wholePages(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBuilds; ++i) {
                const SendableFile sent = BuildStartPage(roots, *store);
                if (sent.opened.valid() && ReadRest(sent.opened.get()) == expected) ++wholePages[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(wholePages, std::vector<int>(kThreads, kBuilds));
    EXPECT_EQ(ReadFileBytes(roots.DataRoot + "index.html"), expected);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(roots.DataRoot))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"index.html"});
}

}  // namespace
}  // namespace tavlesrv
