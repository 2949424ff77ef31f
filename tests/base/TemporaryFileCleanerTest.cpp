/*
 * Checks TemporaryFileCleaner against real files in a temporary folder. The fixture moves the
 * working folder there, makes an empty "root" folder, and builds cleaners whose log callback
 * appends to m_lines and whose busy callback appends to m_busy, so each test asserts on the files
 * left behind and on those two records. The CleanFolder tests cover the short-path guard, the
 * preserve options, nested and hidden entries, links, read-only files and the web view data
 * folder. The CleanTemporaryFiles tests cover the working, tmp, TEMP, Windows temp and spool
 * folders. The last test forks a child with a private read-only mount to force a failed delete.
 */
#include "base/TemporaryFileCleaner.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Uses symlink_status so that a link is judged by itself, not by its target: a dangling link still
// counts as existing. Any error leaves the status as not found, which gives false.
bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Creates the missing parent folders first, then writes the single byte "x", which later tests
// compare against to show a target was untouched.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, "x");
}

// is_directory is checked first, so a missing path gives false instead of reaching is_empty, which
// would throw for it.
bool IsEmptyFolder(const fs::path& path) { return fs::is_directory(path) && fs::is_empty(path); }

// Runs in the temporary folder so that relative paths can be chosen freely: every path
// under /tmp contains "TMP", which the name guard of CleanTemporaryFiles looks for.
class TemporaryFileCleanerTest : public testing::Test {
protected:
    // The old folder must be saved before changing into the temporary one, so that TearDown can go
    // back; after this, relative paths in the tests resolve inside m_dir.
    void SetUp() override {
        m_oldCwd = fs::current_path();
        fs::current_path(m_dir.path());
        fs::create_directory(Root());
    }
    // Restores the saved folder before the fixture's members, m_dir included, are destroyed.
    void TearDown() override { fs::current_path(m_oldCwd); }

    fs::path Root() const { return m_dir.path() / "root"; }
    // Same path with a trailing "/", so tests can pass the folder in both forms.
    std::string RootText() const { return Root().string() + "/"; }

    // Both callbacks capture this, so a returned cleaner must not outlive the fixture. The default
    // options preserve nothing.
    TemporaryFileCleaner Cleaner(CleanupOptions options = {}) {
        return TemporaryFileCleaner(
            options, [this](std::string_view line) { m_lines.emplace_back(line); },
            [this](bool busy) { m_busy.push_back(busy); });
    }

    TempDir m_dir;
    fs::path m_oldCwd;
    // Every log line and every busy flag, in the order the cleaner reported them, accumulated
    // across all calls within one test.
    std::vector<std::string> m_lines;
    std::vector<bool> m_busy;
};

TEST_F(TemporaryFileCleanerTest, ShortOrMissingFoldersAreLeftAlone) {
    Touch("short/keep.txt");  // "short/" has exactly six characters
    Touch("shorty/gone.txt");
    auto cleaner = Cleaner();

    // Each of these paths is at most six characters long or does not exist, and none of them may
    // delete anything or signal busy.
    for (const char* path : {"", "/", "short", "short/", "/nope/", "/nope/at/all/", "missing"}) {
        SCOPED_TRACE(path);
        cleaner.CleanFolder(path);
    }
    // A long path that does not exist is also skipped; the empty m_busy below shows that no busy
    // pair was sent for it.
    cleaner.CleanFolder(RootText() + "missing/");
    EXPECT_TRUE(Exists("short/keep.txt"));
    EXPECT_TRUE(m_busy.empty());

    // After cleaning, the folder itself stays, with only its contents gone.
    cleaner.CleanFolder("shorty");  // seven characters with the added "/"
    EXPECT_TRUE(IsEmptyFolder("shorty"));
    // None of the skipped or cleaned paths above produced a log line.
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(TemporaryFileCleanerTest, PreserveOptionsDecideWhichFilesStay) {
    struct Case {
        bool pictures;
        bool workFiles;
        const char* file;
        bool stays;
    };
    // Fields are pictures, work files, file name and whether it stays. Matching ignores case
    // (PHOTO.JPEG), looks only at the last extension (photo.jpg.txt goes), counts ".png" as a
    // picture, and never keeps a name without an extension.
    const Case cases[] = {
        {false, false, "photo.jpg", false},
        {true, false, "photo.jpg", true},
        {true, false, "PHOTO.JPEG", true},
        {true, false, "photo.txt", false},
        {true, false, "photo.jpg.txt", false},
        {true, false, "letter.doc", false},
        {false, true, "letter.doc", true},
        {false, true, "sheet.XLSX", true},
        {false, true, "drawing.dwg", true},
        {false, true, "photo.jpg", false},
        {false, true, "notes.txt", false},
        {true, true, "noextension", false},
        {true, true, ".png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Touch(Root() / "sub" / c.file);
        // The work-file flag is passed before the picture flag, the reverse of the Case field
        // order.
        Cleaner({c.workFiles, c.pictures, false}).CleanFolder(RootText());
        EXPECT_EQ(Exists(Root() / "sub" / c.file), c.stays);
        // The subfolder survives exactly when the file inside it survives, and it is removed
        // before the next case so that each case starts empty.
        EXPECT_EQ(Exists(Root() / "sub"), c.stays);
        fs::remove_all(Root() / "sub");
    }
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(TemporaryFileCleanerTest, NestedFoldersAreEmptiedAndRemovedButTheRootStays) {
    Touch(Root() / "a/b/c/deep.txt");
    Touch(Root() / "a/d.txt");
    Touch(Root() / ".hidden");
    Touch(Root() / "e/.hidden");
    fs::create_directories(Root() / "empty");

    // Hidden files, deep nesting and an already empty folder are all removed, and the root itself
    // survives even when given without the trailing "/".
    Cleaner().CleanFolder(Root().string());  // without the trailing "/"

    EXPECT_TRUE(IsEmptyFolder(Root()));
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(TemporaryFileCleanerTest, FolderKeepingAPreservedFileStays) {
    Touch(Root() / "a/photo.png");
    Touch(Root() / "a/notes.txt");
    Touch(Root() / "a/b/more.txt");
    Touch(Root() / "c/other.txt");

    // Only "a" holds a picture, so "a" stays with just that file, while its subfolder "b" and the
    // sibling "c" are removed.
    Cleaner({.preserveTemporaryPictures = true}).CleanFolder(RootText());

    EXPECT_TRUE(Exists(Root() / "a/photo.png"));
    EXPECT_FALSE(Exists(Root() / "a/notes.txt"));
    EXPECT_FALSE(Exists(Root() / "a/b"));
    EXPECT_FALSE(Exists(Root() / "c"));
    EXPECT_TRUE(m_lines.empty());  // the kept folder is no error
}

TEST_F(TemporaryFileCleanerTest, WebViewDataStaysUnlessDeleteWebData) {
    // The loop runs with false first, so the web data left behind is recreated by Touch for the
    // true run, where it must go.
    const fs::path webData = Root() / TemporaryFileCleaner::kWebViewDataFolder;
    for (const bool deleteWebData : {false, true}) {
        SCOPED_TRACE(deleteWebData);
        Touch(webData / "Default/Cache/data_0");
        Touch(Root() / "other.txt");

        Cleaner({.deleteWebData = deleteWebData}).CleanFolder(RootText());

        EXPECT_EQ(Exists(webData / "Default/Cache/data_0"), !deleteWebData);
        EXPECT_FALSE(Exists(Root() / "other.txt"));
    }
}

TEST_F(TemporaryFileCleanerTest, SymbolicLinksAreRemovedWithoutTouchingTheirTargets) {
    // The targets live outside the cleaned root, next to it in m_dir.
    const fs::path outside = m_dir.path() / "outside";
    Touch(outside / "keep.txt");
    Touch(outside / "readonly.txt");
    fs::permissions(outside / "readonly.txt", fs::perms::owner_read);
    fs::create_directory_symlink(outside, Root() / "folderlink");
    fs::create_symlink(outside / "readonly.txt", Root() / "filelink");
    fs::create_symlink(m_dir.path() / "nowhere", Root() / "dangling");

    Cleaner().CleanFolder(RootText());

    // All three links are gone, dangling one included, since Exists does not follow links.
    EXPECT_TRUE(IsEmptyFolder(Root()));
    EXPECT_EQ(ReadFileBytes(outside / "keep.txt"), "x");
    EXPECT_EQ(ReadFileBytes(outside / "readonly.txt"), "x");
    // The file link points at a read-only target, whose content and permissions must stay as they
    // were, so the cleaner must not follow the link.
    EXPECT_EQ(fs::status(outside / "readonly.txt").permissions(), fs::perms::owner_read);
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(TemporaryFileCleanerTest, ReadOnlyFilesAreDeleted) {
    Touch(Root() / "readonly.txt");
    // A file with no permissions at all, one level down, must go as well.
    Touch(Root() / "sub/none.bin");
    fs::permissions(Root() / "readonly.txt", fs::perms::owner_read);
    fs::permissions(Root() / "sub/none.bin", fs::perms::none);
    // Root may delete read-only files anyway; a second link shows the write bit was added.
    const fs::path witness = m_dir.path() / "witness";
    // The hard link shares the file, so its mode stays visible after the name in root is deleted.
    fs::create_hard_link(Root() / "readonly.txt", witness);

    Cleaner().CleanFolder(RootText());

    EXPECT_TRUE(IsEmptyFolder(Root()));
    // Exactly the owner write bit was added to the read-only mode before the delete.
    EXPECT_EQ(fs::status(witness).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(TemporaryFileCleanerTest, OldProgramEditionsAreDeletedFromTheWorkingFolder) {
    // Only editions six through ten must go; five, eleven and the non-exe file are outside that
    // set.
    for (const char* name : {"Kvern6.exe", "Kvern7.exe", "Kvern8.exe", "Kvern9.exe", "Kvern10.exe",
                             "Kvern5.exe", "Kvern11.exe", "Kvern.ini"}) {
        Touch(fs::path("work") / name);
    }

    CleanupFolders folders;
    folders.workingFolder = "work/";
    // Only the working folder is set here, and system folders are not asked for.
    Cleaner().CleanTemporaryFiles(folders, false);

    for (const char* name :
         {"Kvern6.exe", "Kvern7.exe", "Kvern8.exe", "Kvern9.exe", "Kvern10.exe"}) {
        EXPECT_FALSE(Exists(fs::path("work") / name)) << name;
    }
    for (const char* name : {"Kvern5.exe", "Kvern11.exe", "Kvern.ini"}) {
        EXPECT_TRUE(Exists(fs::path("work") / name)) << name;
    }
}

TEST_F(TemporaryFileCleanerTest, TmpFolderIsCleanedOnlyWhenItsNameSaysTmp) {
    struct Case {
        const char* folder;
        bool cleaned;
    };
    // A tmp folder is cleaned when its name contains "tmp" in any letter case, with or without a
    // trailing "/"; "temp" and "t_m_p" do not qualify.
    const Case cases[] = {
        {"data/tmp/", true},   {"data/Tmp", true},     {"data/xTMPx/", true},
        {"data/temp/", false}, {"data/other/", false}, {"data/t_m_p/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Touch(fs::path(c.folder) / "file.txt");

        CleanupFolders folders;
        folders.workingFolder = "work/";
        folders.tmpFolder = c.folder;
        Cleaner().CleanTemporaryFiles(folders, true);

        EXPECT_EQ(Exists(fs::path(c.folder) / "file.txt"), !c.cleaned);
        // Even when cleaned, the tmp folder itself stays.
        EXPECT_TRUE(fs::is_directory(c.folder));
        fs::remove_all("data");
    }
}

TEST_F(TemporaryFileCleanerTest, SystemFoldersAreCleanedOnlyWhenAskedAndNamedSo) {
    struct Case {
        const char* tempVariable;
        bool systemFoldersToo;
        bool tempCleaned;
    };
    // The TEMP folder is cleaned only when system folders are asked for and its name is a temp
    // name, and the spool folder whenever they are asked for.
    const Case cases[] = {
        {"sys/Temp", true, true},
        {"sys/Temp", false, false},
        {"sys/tmpfiles", true, false},  // "TMP" is not enough here
        {"sys/other", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempVariable);
        SCOPED_TRACE(c.systemFoldersToo);
        Touch(fs::path(c.tempVariable) / "file.txt");
        Touch("win/temp/file.txt");
        Touch("sys/PRINTERS/spool/job.spl");
        // A sibling of the spool folder whose name differs only in letter case, which must never
        // be touched.
        Touch("sys/printers/queue/job.spl");
        CleanupFolders folders;
        folders.workingFolder = "work/";
        folders.tempVariable = c.tempVariable;
        folders.windowsFolder = "win";
        folders.spoolFolder = "sys/PRINTERS/spool";

        Cleaner().CleanTemporaryFiles(folders, c.systemFoldersToo);

        EXPECT_EQ(Exists(fs::path(c.tempVariable) / "file.txt"), !c.tempCleaned);
        // The Windows temp folder goes along with the TEMP folder.
        EXPECT_EQ(Exists("win/temp/file.txt"), !c.tempCleaned);
        EXPECT_EQ(Exists("sys/PRINTERS/spool/job.spl"), !c.systemFoldersToo);
        EXPECT_TRUE(Exists("sys/printers/queue/job.spl"));
        // Removed after each case so the next case starts without the leftovers of this one.
        fs::remove_all("sys");
        fs::remove_all("win");
    }
}

TEST_F(TemporaryFileCleanerTest, BusyIsSignalledAroundEachCleanedFolder) {
    Touch("data/tmp/a.txt");
    Touch("data/Temp/b.txt");
    auto cleaner = Cleaner();

    // Root is empty here, yet cleaning it still sends one true then false pair.
    cleaner.CleanFolder(RootText());
    EXPECT_EQ(m_busy, (std::vector<bool>{true, false}));

    m_busy.clear();
    CleanupFolders folders;
    folders.tmpFolder = "data/tmp/";
    folders.tempVariable = "data/Temp";
    cleaner.CleanTemporaryFiles(folders, true);
    // One pair for each of the two folders set; no other folder adds a pair.
    EXPECT_EQ(m_busy, (std::vector<bool>{true, false, true, false}));

    // Works without callbacks as well.
    TemporaryFileCleaner({}, nullptr).CleanFolder(RootText());
}

// unlink fails even for root on a read-only file system. The mount lives in a private
// mount namespace of a child process, so it disappears with the child.
TEST_F(TemporaryFileCleanerTest, UndeletableFileIsLoggedAndTheCleanUpGoesOn) {
    // Exit code the child uses when it cannot set up the read-only mount; the parent turns it into
    // a skip.
    constexpr int kUnsupported = 77;
    const fs::path readOnly = Root() / "ro";
    fs::create_directory(readOnly);
    Touch(Root() / "a.txt");
    Touch(Root() / "z/z.txt");
    // The child has its own memory after fork, so its log lines come back to the parent through
    // this pipe.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string mountPoint = readOnly.string();
        // A new mount namespace, with all mounts made private so nothing propagates to the parent,
        // and then a tmpfs over "ro".
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mountPoint.c_str(), "tmpfs", 0, nullptr) != 0) {
            _exit(kUnsupported);
        }
        // The file must be written before the remount makes the tmpfs read-only.
        WriteFileBytes(readOnly / "locked.txt", "x");
        if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            _exit(kUnsupported);
        }
        std::string lines;
        TemporaryFileCleaner cleaner(
            {}, [&lines](std::string_view line) { lines.append(line).append("\n"); });
        cleaner.CleanFolder(RootText());
        // Exits 0 only when every byte of the lines reached the pipe. _exit skips destructors and
        // atexit handlers, so the fork's copy of the test state is not torn down.
        const bool written =
            write(pipeEnds[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
        _exit(written ? 0 : 1);
    }

    // The parent closes its write end so that read returns 0 once the child exits; otherwise the
    // loop below would block forever.
    close(pipeEnds[1]);
    std::string lines;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kUnsupported) GTEST_SKIP() << "no read-only mount available";
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The message is the path followed directly by the error number, with no separator in between.
    EXPECT_EQ(lines, "ERROR: Can not delete " + RootText() + "ro/locked.txt" +
                         std::to_string(EROFS) + "\n");
    // "a" is cleaned before "ro" and "z" after it, so both removals show that the run went on past
    // the failure.
    EXPECT_FALSE(Exists(Root() / "a.txt"));
    EXPECT_FALSE(Exists(Root() / "z"));
    EXPECT_TRUE(fs::is_directory(readOnly));  // a mount point cannot be removed
}

}  // namespace
}  // namespace tavlesrv
