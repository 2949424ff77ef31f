#include "server/PageFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/TextFile.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

using test::ReadRest;

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Reads from the descriptor's current position to the end, as the sender does.

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Collects the failure messages of the files it is handed to.
class FailureMessages {
public:
    TextFileFailureHandler Handler() {
        return [this](const std::string& message) { m_lines.push_back(message); };
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

TEST(PageFileTest, InterleavedWritersEachSendTheirOwnPage) {
    // Long enough that each writer flushes before it publishes.
    const std::string longLine(100 * 1024, 'x');
    for (const bool firstPublishesFirst : {true, false}) {
        SCOPED_TRACE(firstPublishesFirst ? "first publishes first" : "second publishes first");
        TempDir dir;
        const std::string path = dir.folder() + "index.html";
        WriteFileBytes(path, "old page");

        PageFile first(path);
        PageFile second(path);
        ASSERT_TRUE(first.Ok());
        ASSERT_TRUE(second.Ok());
        first.WriteLine("første\rside");
        second.WriteLine("andre side\r");
        first.WriteLine(longLine);
        second.WriteLine(longLine);
        first.WriteLine("</html>\r");
        second.WriteLine("");
        const std::string firstBytes = "første\rside\r\n" + longLine + "\r\n</html>\r\r\n";
        const std::string secondBytes = "andre side\r\r\n" + longLine + "\r\n\r\n";
        // Until a page is published, readers still get the old one.
        EXPECT_EQ(ReadFileBytes(path), "old page");

        SendableFile firstSent;
        SendableFile secondSent;
        if (firstPublishesFirst) {
            firstSent = first.Publish();
            secondSent = second.Publish();
        } else {
            secondSent = second.Publish();
            firstSent = first.Publish();
        }

        EXPECT_EQ(firstSent.path, path);
        EXPECT_EQ(secondSent.path, path);
        ASSERT_TRUE(firstSent.opened.valid());
        ASSERT_TRUE(secondSent.opened.valid());
        EXPECT_EQ(ReadRest(firstSent.opened.get()), firstBytes);
        EXPECT_EQ(ReadRest(secondSent.opened.get()), secondBytes);
        EXPECT_EQ(ReadFileBytes(path), firstPublishesFirst ? secondBytes : firstBytes);
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"index.html"});

        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);  // a page may carry a visitor's links
    }
}

TEST(PageFileTest, UnpublishedPageLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.folder() + "index.html";
    WriteFileBytes(path, "old page");
    {
        PageFile page(path);
        ASSERT_TRUE(page.Ok());
        page.WriteLine(std::string(100 * 1024, 'y'));
    }
    EXPECT_EQ(ReadFileBytes(path), "old page");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"index.html"});
}

// A page that cannot be written is an error naming the path and the reason; the fixed path
// keeps what it held.
TEST(PageFileTest, FailuresThrowWithThePathAndTheReason) {
    struct Case {
        const char* name;
        std::string relativePath;
        bool createFails;
        int code;
    };
    const Case cases[] = {
        // The parent is a regular file, so not even the temporary file can be made.
        {"create fails", "plain/index.html", true, ENOTDIR},
        // A folder stands where the page goes, so the rename fails.
        {"rename fails", "folder", false, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.path() / "plain", "not a folder");
        fs::create_directory(dir.path() / "folder");
        const std::string path = dir.folder() + c.relativePath;
        FailureMessages failures;

        PageFile page(path, failures.Handler());
        EXPECT_EQ(page.Ok(), !c.createFails);
        page.WriteLine("<p>");
        try {
            page.Publish();
            ADD_FAILURE() << "no error";
        } catch (const FileWriteError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Kan ikkje skrive fila " + path + ": " + std::strerror(c.code));
        }
        const std::vector<std::string> expected =
            c.createFails ? std::vector<std::string>{"Feil under oppretting av ny fil: " + path +
                                                     "  (" + std::to_string(ENOTDIR) + ")"}
                          : std::vector<std::string>{};
        EXPECT_EQ(failures.Lines(), expected);
        std::vector<std::string> left = Entries(dir.path());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"folder", "plain"}));
        EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
    }
}

}  // namespace
}  // namespace tavlesrv
