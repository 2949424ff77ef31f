/*
 * Checks the page frame pieces: PageHead's exact markup and title escaping, PageFoot inside a
 * published PageFile, ReadPageRoots reading the root folders from the currently selected settings
 * section, and Stylesheet. Stylesheet writes tavlesrv.css into the data root on the first
 * StylesheetPath call and not again in that run. It falls back to a temporary folder under APPDATA
 * when the data root is missing at construction. It throws FileWriteError and retries on the next
 * call when writing fails, and leaves one whole file when eight threads race on the first call.
 */
#include "server/PageFrame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "server/PageFile.h"
#include "settings/FolderRegistry.h"
#include "base/TextFile.h"
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// The head of the page "Album", piece by piece.
const std::string kAlbumHead = std::string() +
                               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                               "\"http://www.w3.org/TR/html4/loose.dtd\">\r" +
                               "\r" + "<html lang=\"no\">" + "\r" + "<head>" + "\r" + "<title>" +
                               "Album" + "</title>" + "\r" +
                               "<link rel=\"stylesheet\" href=\"tavlesrv.css\" type=\"text/css\" "
                               "media=\"screen\">\r" +
                               "<link rel=\"shortcut icon\" href=\"/netbar.png\"><meta "
                               "http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=utf-8\">\r" +
                               "<meta name=\"viewport\" content=\"width=device-width, "
                               "initial-scale=1, maximum-scale=1\" />\r" +
                               "</head>" + "\r" + "<body>";

// Exact expected bytes of the stylesheet. Most rules end in CRLF and some in "\r\r\n"; each of
// those still contains one "\r\n", which gives the 17 counted below.
const std::string kStylesheet =
    "body { font-family: Verdana, Helvetica, sans-serif; font-size:100%; line-height:1.125em; "
    "}\r\n"
    "p { float: none; font-size: 1em; clear: both; }\r\n"
    "a:link { text-decoration: none; color: black;} a:visited { text-decoration: none; color: "
    "gray;} \r\n"
    "img.fullimage { height: 100%; float: left; padding: 0.3em; }\r\r\n"
    "div.doclist { padding-top: 0.3em; padding-bottom: 0.3em; padding-left: 1em; "
    "padding-right: 1em;}\r\n"
    "div.doclistheader { left: 0; top: 0; padding: 1em; color:white; background: "
    "DarkSlateGray ; font-size: 1.5em;}\r\n"
    "form { padding:1em; } input { font-size: 1em;}\r\n"
    "div.productcode { float: left; padding: 0.2em; vertical-align: middle; font-size: 0.8em; "
    "background: inherit; }\r\n"
    "div.producttext { float: left; padding: 0.2em; background: inherit; }\r\n"
    "div.productcount { float: right; padding: 0.2em; font-size: 0.8em; background: inherit; "
    "}\r\n"
    "div.productprice { float: right; font-size: 0.9em; width: 8em; text-align: right; }\r\n"
    "div.productline { float: none; clear: both; font-size: 0.9em; border-bottom: 1px solid "
    "DarkSlateGray; }\r\n"
    "div.leftdiv { float: left; padding: 0.2em; }\r\r\n"
    "div.button { float: left; padding: 0.5em; text-align: center; font-Size: 1em; }\r\r\n"
    "div.album { float: left; padding: 0.5em; text-align: center; font-Size: 0.8em; }\r\r\n"
    "div.header { line-heigt: 1.2em; font-size: 1.3em; color: white; background: "
    "DarkSlateGray; float: none; padding: 1em; height: 3em; clear: both; }\r\r\n"
    "img.productpicture { float=bottom }\r\r\n";

// Counts overlapping matches, because the search restarts one byte after each hit: Count("aaa",
// "aa") is 2.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The whole head must match byte for byte, and the title tags must appear exactly once.
TEST(PageHeadTest, AlbumHeadIsExact) {
    const std::string head = PageHead("Album");
    EXPECT_EQ(head, kAlbumHead);
    EXPECT_EQ(Count(head, "<title>"), 1u);
    EXPECT_EQ(Count(head, "</title>"), 1u);
}

// Each of < & > " ' becomes its entity and the rest of the head is unchanged; adding 5 skips the
// letters of "Album" in the reference head.
TEST(PageHeadTest, TitleIsEscaped) {
    EXPECT_EQ(PageHead("Ole <&> \"Sønn's\""), kAlbumHead.substr(0, kAlbumHead.find("Album")) +
                                            "Ole &lt;&amp;&gt; &quot;Sønn&#39;s&quot;" +
                                            kAlbumHead.substr(kAlbumHead.find("Album") + 5));
}

// WriteLine adds CRLF after every piece, even one that already ends in CR. So the head ends
// "<body>\r\n" and the foot "</html>\r" becomes "</html>\r\r\n".
TEST(PageHeadTest, PageFileHoldsHeadLinesAndFootEachWithALineEnd) {
    test::TempDir dir;
    const std::string path = dir.folder() + "album.html";
    PageFile page(path);
    page.WriteLine(PageHead("Album"));
    page.WriteLine("<div class=\"album\">bilde</div>\r");
    page.WriteLine(PageFoot);
    EXPECT_TRUE(page.Publish().opened.valid());
    EXPECT_EQ(ReadFileBytes(path), kAlbumHead + "\r\n" + "<div class=\"album\">bilde</div>\r\r\n" +
                                       "</body>\r</html>\r" + "\r\n");
}

class PageFrameTest : public test::SettingsStoreFixture {
protected:
    // Settings are opened and the data folder created before each test, so Stylesheet sees an
    // existing data root unless a test removes it.
    PageFrameTest() {
        store->OpenSettings(IniPath());
        fs::create_directory(dataRoot);
    }

    FolderRegistry Folders() {
        // The registry's message callback discards everything; these tests only look at files and
        // return values.
        return FolderRegistry(*store, *environment, [](std::string_view) {});
    }

    // The trailing slash matters: stylesheet paths are built by appending the file name to this
    // string.
    std::string dataRoot = dir.folder() + "data/";
};

// ReadPageRoots reads only the section selected at call time: a key missing from ANNET comes back
// empty instead of falling back to the standard section, and values such as %APPDATA% are returned
// unexpanded.
TEST_F(PageFrameTest, RootsAreReadAsStoredFromTheCurrentSection) {
    store->PutSetting("Doc_DATA_Server_root_folder", "/srv/data");
    store->PutSetting("Doc_HTTP_Server_root_folder", "%APPDATA%/http/");
    store->SelectSection("ANNET");
    store->PutSetting("Doc_DATA_Server_root_folder", "/annet/");

    const PageRoots other = ReadPageRoots(*store);
    EXPECT_EQ(other.DataRoot, "/annet/");
    EXPECT_EQ(other.HttpRoot, "");

    store->SelectStandardSection();
    const PageRoots standard = ReadPageRoots(*store);
    EXPECT_EQ(standard.DataRoot, "/srv/data");
    EXPECT_EQ(standard.HttpRoot, "%APPDATA%/http/");
}

// Construction writes nothing; the first StylesheetPath call writes the file and sets Written.
TEST_F(PageFrameTest, StylesheetIsWrittenOncePerRun) {
    FolderRegistry folders = Folders();
    Stylesheet stylesheet({dataRoot, ""}, folders);
    const std::string file = dataRoot + "tavlesrv.css";
    EXPECT_EQ(stylesheet.StylesheetFolder(), dataRoot);
    EXPECT_EQ(stylesheet.StylesheetFile(), file);
    EXPECT_FALSE(stylesheet.Written());
    EXPECT_FALSE(fs::exists(file));

    EXPECT_EQ(stylesheet.StylesheetPath(), file);
    EXPECT_TRUE(stylesheet.Written());
    EXPECT_EQ(ReadFileBytes(file), kStylesheet);
    EXPECT_EQ(Count(ReadFileBytes(file), "\r\n"), 17u);

    // A file deleted while the program runs is not written again.
    fs::remove(file);
    // Once Written is set, StylesheetPath returns the path without checking that the file still
    // exists.
    EXPECT_EQ(stylesheet.StylesheetPath(), file);
    EXPECT_FALSE(fs::exists(file));

    // An explicit write replaces it.
    stylesheet.WriteStylesheet();
    EXPECT_EQ(ReadFileBytes(file), kStylesheet);
}

// A data root that is missing at construction is never created; the folder becomes APPDATA plus
// the tmp subfolder and the file is written there.
TEST_F(PageFrameTest, StylesheetGoesToTmpWhenTheDataRootIsMissing) {
    FolderRegistry folders = Folders();
    const std::string missing = dir.folder() + "missing/";
    Stylesheet stylesheet({missing, ""}, folders);
    const std::string tmp = variables["APPDATA"] + "/Solbrekk/tmp/";

    EXPECT_EQ(stylesheet.StylesheetFolder(), tmp);
    EXPECT_EQ(stylesheet.StylesheetPath(), tmp + "tavlesrv.css");
    EXPECT_EQ(ReadFileBytes(tmp + "tavlesrv.css"), kStylesheet);
    EXPECT_FALSE(fs::exists(missing));
}

// A stylesheet that cannot be written is an error for the request (never an older file) and
// is tried again by the next one.
TEST_F(PageFrameTest, FailedStylesheetIsAnErrorAndIsTriedAgain) {
    FolderRegistry folders = Folders();
    std::vector<std::string> failures;
    Stylesheet stylesheet({dataRoot, ""}, folders,
                          [&](const std::string& message) { failures.push_back(message); });
    // The folder existed at start and has since become a regular file.
    fs::remove(dataRoot);
    WriteFileBytes(dir.folder() + "data", "not a folder");

    try {
        stylesheet.StylesheetPath();
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Kan ikkje skrive fila " + dataRoot +
                                                 "tavlesrv.css: " + std::strerror(ENOTDIR));
    }
    // Written stays false after the failure, which is what lets the next call try again.
    EXPECT_FALSE(stylesheet.Written());
    // The failure handler gets the creation message with the errno value in parentheses, after two
    // spaces.
    EXPECT_EQ(failures,
              std::vector<std::string>{"Feil under oppretting av ny fil: " + dataRoot +
                                       "tavlesrv.css  (" + std::to_string(ENOTDIR) + ")"});

    // With the folder restored, the same Stylesheet object succeeds and writes the full content.
    fs::remove(dir.folder() + "data");
    fs::create_directory(dataRoot);
    EXPECT_EQ(stylesheet.StylesheetPath(), dataRoot + "tavlesrv.css");
    EXPECT_TRUE(stylesheet.Written());
    EXPECT_EQ(ReadFileBytes(dataRoot + "tavlesrv.css"), kStylesheet);
}

// Eight first calls race; afterwards the folder holds exactly one complete tavlesrv.css and no
// leftover temporary file.
TEST_F(PageFrameTest, ConcurrentFirstRequestsLeaveOneWholeStylesheet) {
    FolderRegistry folders = Folders();
    Stylesheet stylesheet({dataRoot, ""}, folders);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { stylesheet.StylesheetPath(); });
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(ReadFileBytes(dataRoot + "tavlesrv.css"), kStylesheet);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataRoot))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"tavlesrv.css"});
}

}  // namespace
}  // namespace tavlesrv
