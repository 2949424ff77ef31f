#include "server/StaticRoot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using Outcome = StaticRoot::Outcome;

StaticRoot::PrivateFileNames Names(std::vector<std::string> names) {
    return [names] { return names; };
}

// A root with links that stay in it and links that lead out, the program's own files beside
// it, and the data root inside it; each path opened with openat2 and with the walk that
// follows no link at all.
class StaticRootTest : public ::testing::TestWithParam<bool> {
protected:
    StaticRootTest() {
        fs::create_directories(dir.path() / "www/sub");
        fs::create_directories(dir.path() / "www/data");
        test::WriteFileBytes(dir.path() / "www/a.txt", "a");
        test::WriteFileBytes(dir.path() / "www/sub/b.txt", "b");
        test::WriteFileBytes(dir.path() / "www/data/index.html", "side");
        test::WriteFileBytes(dir.path() / "solbrekk.ini", "[x]");
        test::WriteFileBytes(dir.path() / "utanfor.txt", "u");
        fs::create_symlink("a.txt", dir.path() / "www/inne.txt");
        fs::create_symlink("../utanfor.txt", dir.path() / "www/ut.txt");
        fs::create_symlink(dir.path() / "www/a.txt", dir.path() / "www/absolutt.txt");
        fs::create_directory_symlink("..", dir.path() / "www/sub/opp");
        fs::create_hard_link(dir.path() / "solbrekk.ini", dir.path() / "www/kopi.txt");
    }

    StaticRoot::Result Open(const std::string& document, const std::string& dataRoot) {
        StaticRoot root(dir.folder() + "www/", dataRoot);
        root.SetAlwaysWalk(GetParam());
        return root.Open(document, Names({dir.folder() + "solbrekk.ini"}));
    }

    test::TempDir dir;
};

TEST_P(StaticRootTest, OpensOnlyWhatLiesBelowTheRootAndIsNotTheServers) {
    const bool walk = GetParam();
    const std::string outsideData = dir.folder() + "data/";
    struct Case {
        const char* document;
        Outcome outcome;
        int error;  // for Failed
    };
    const Case cases[] = {
        {"a.txt", Outcome::Opened, 0},
        {"sub/b.txt", Outcome::Opened, 0},
        {"sub", Outcome::Opened, 0},  // a folder opens; the sender refuses it
        {"finst-ikkje.txt", Outcome::Failed, ENOENT},
        {"sub/finst-ikkje/x", Outcome::Failed, ENOENT},
        {"a.txt/x", Outcome::Failed, ENOTDIR},
        // A link that stays in the root is followed by openat2; the walk follows none.
        {"inne.txt", walk ? Outcome::LinkRefused : Outcome::Opened, 0},
        {"ut.txt", Outcome::LinkRefused, 0},
        {"absolutt.txt", Outcome::LinkRefused, 0},
        {"sub/opp/a.txt", walk ? Outcome::LinkRefused : Outcome::Opened, 0},
        // ".." never reaches here from a request; still nothing above the root opens.
        {"sub/opp/../utanfor.txt", Outcome::LinkRefused, 0},
        {"../utanfor.txt", Outcome::LinkRefused, 0},
        {"kopi.txt", Outcome::Private, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const StaticRoot::Result result = Open(c.document, outsideData);
        EXPECT_EQ(result.outcome, c.outcome) << result.error;
        EXPECT_EQ(result.file.valid(), c.outcome == Outcome::Opened);
        if (c.outcome == Outcome::Failed) {
            EXPECT_EQ(result.error, c.error);
        }
    }
}

TEST_P(StaticRootTest, NothingInsideTheDataRootIsOpened) {
    // The data root as a folder, and as a name prefix in the root's own folder.
    EXPECT_EQ(Open("data/index.html", dir.folder() + "www/data/").outcome, Outcome::Private);
    EXPECT_EQ(Open("a.txt", dir.folder() + "www/data/").outcome, Outcome::Opened);
    EXPECT_EQ(Open("data/index.html", dir.folder() + "www/da").outcome, Outcome::Private);
    EXPECT_EQ(Open("sub/b.txt", dir.folder() + "www/da").outcome, Outcome::Opened);
    // A data root that appears after the first request is still kept out.
    StaticRoot root(dir.folder() + "www/", dir.folder() + "www/seinare/");
    root.SetAlwaysWalk(GetParam());
    EXPECT_EQ(root.Open("a.txt", {}).outcome, Outcome::Opened);
    fs::create_directories(dir.path() / "www/seinare");
    test::WriteFileBytes(dir.path() / "www/seinare/x.html", "x");
    EXPECT_EQ(root.Open("seinare/x.html", {}).outcome, Outcome::Private);
}

TEST_P(StaticRootTest, TheServersFilesMadeOrMovedWhileServingAreRefusedAtOnce) {
    StaticRoot root(dir.folder() + "www/", dir.folder() + "data/");
    root.SetAlwaysWalk(GetParam());
    const auto own =
        Names({dir.folder() + "www/mycert-ca-key.pem", dir.folder() + "www/tavlesrv.log"});
    EXPECT_EQ(root.Open("a.txt", own).outcome, Outcome::Opened);
    // A key made under the root after the first request.
    test::WriteFileBytes(dir.path() / "www/mycert-ca-key.pem", "key");
    EXPECT_EQ(root.Open("mycert-ca-key.pem", own).outcome, Outcome::Private);
    // A log rotated: the new file is the log, the moved one is an ordinary file now.
    test::WriteFileBytes(dir.path() / "www/tavlesrv.log", "gammal");
    EXPECT_EQ(root.Open("tavlesrv.log", own).outcome, Outcome::Private);
    fs::rename(dir.path() / "www/tavlesrv.log", dir.path() / "www/gammal.log");
    test::WriteFileBytes(dir.path() / "www/tavlesrv.log", "ny");
    EXPECT_EQ(root.Open("gammal.log", own).outcome, Outcome::Opened);
    EXPECT_EQ(root.Open("tavlesrv.log", own).outcome, Outcome::Private);
    // Another name for a served file made one of the server's own.
    fs::create_hard_link(dir.path() / "www/sub/b.txt", dir.path() / "www/mycert.pem");
    EXPECT_EQ(root.Open("sub/b.txt", own).outcome, Outcome::Opened);
    EXPECT_EQ(root.Open("sub/b.txt", Names({dir.folder() + "www/mycert.pem"})).outcome,
              Outcome::Private);
}

INSTANTIATE_TEST_SUITE_P(Ways, StaticRootTest, ::testing::Values(false, true),
                         [](const auto& instance) { return instance.param ? "Walk" : "Openat2"; });

}  // namespace
}  // namespace tavlesrv
