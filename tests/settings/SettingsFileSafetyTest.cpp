// A settings file that is not settings text, a save that fails, and the modes of the files.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "settings/SettingsStore.h"
#include "tests/settings/SettingsStoreFixture.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Fixture for the tests on non-text files, failed saves and file modes. It adds the path where a
// rejected file's copy is expected and a sorted listing of the test folder, so that tests can
// check nothing but the expected files was left behind.
class SettingsFileSafetyTest : public test::SettingsStoreFixture {
protected:
    // The suffix is ".bad-" plus the stamp of the fixture clock at its default time. Tests that
    // move the clock spell out their later copy names by hand.
    std::string BadCopyPath() const { return IniPath() + ".bad-20260406-090507"; }

    // The names are sorted so that comparisons with expected vectors do not depend on the order of
    // directory iteration.
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Returns all permission bits, including setuid, setgid and sticky, through the 07777 mask. A file
// that stat cannot reach reads as 0 instead of failing the test.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// The seed is fixed, so two calls with the same size return the same bytes. That is how a test can
// write RandomBytes(501) and later compare the file with a second call.
std::string RandomBytes(std::size_t size) {
    std::mt19937 generator(20260406);
    std::string bytes(size, '\0');
    // Only the low eight bits of each 32-bit output are kept.
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// A settings text of exactly `length` characters holding one control character.
std::string TextWithOneControl(std::size_t length) {
    // The header plus the control character take 15 characters, so length must be at least 17. For
    // 50: 15 characters, then 50 - 15 - 2 = 33 'v', then CR LF, which makes exactly 50.
    std::string text = "[STANDARD]\r\nk=";
    text += '\x01';
    text.append(length - text.size() - 2, 'v');
    text += "\r\n";
    return text;
}

// settingsText true means the store must accept the bytes without a log line or a copy. False
// means exactly one FEIL line and a byte-exact copy aside.
struct TextCase {
    const char* name;
    std::string bytes;
    bool settingsText;
};

TEST_F(SettingsFileSafetyTest, OnlyTextIsTakenForSettingsAndTheRestIsCopiedAside) {
    // The same UTF-16 bytes feed two cases: one with the byte-order mark and one where substr(2)
    // drops its two bytes.
    const std::string utf16 = EncodeFile("[STANDARD]\r\nSted=Tromsø\r\n", FileEncoding::Utf16LeBom);
    const std::vector<TextCase> cases = {
        {"empty file", "", true},
        {"tabs, CR LF and Windows-1252 letters", "[STANDARD]\r\n\tFirma=Bl\xE5\x62\xE6r\r\n", true},
        {"UTF-16 with its byte-order mark", utf16, true},
        {"one control character in 50", TextWithOneControl(50), true},
        {"one control character in 49", TextWithOneControl(49), false},
        {"one NUL in good text", std::string("[STANDARD]\r\nk=v") + '\0' + "w\r\n", false},
        {"UTF-16 without a byte-order mark", utf16.substr(2), false},
        {"random bytes", RandomBytes(4096), false},
        {"a small random file without NUL", "\x8f\x13\x05\xe2\x1b\x7f\x91k\x02\xaa", false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the premise of this case: the store must reject these bytes for some reason other
        // than a NUL byte.
        if (c.name == std::string("a small random file without NUL")) {
            ASSERT_EQ(c.bytes.find('\0'), std::string::npos);
        }
        // Every case shares the same clock stamp. Clearing the folder removes the previous case's
        // copy, so that each rejected case produces its copy under the same name.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        logLines.clear();
        WriteFileBytes(IniPath(), c.bytes);
        // A fresh store makes OpenSettings see the bytes just written, not state left by the
        // previous case.
        store = MakeStore();
        store->OpenSettings(IniPath());
        if (c.settingsText) {
            EXPECT_TRUE(logLines.empty()) << logLines.front();
            // Opening accepted text saves nothing, so the folder must hold only the settings file.
            EXPECT_EQ(FileNames(), std::vector<std::string>{"solbrekk.ini"});
        } else {
            ASSERT_EQ(logLines.size(), 1u);
            EXPECT_TRUE(logLines[0].starts_with("FEIL: ")) << logLines[0];
            // The copy must be byte-for-byte the rejected file.
            EXPECT_EQ(ReadFileBytes(BadCopyPath()), c.bytes);
        }
    }
}

// The file gets mode 0640 first, so the test can tell the copy's own 0600 from the mode a later
// save must keep.
TEST_F(SettingsFileSafetyTest, BinaryFileIsCopiedOnceAndTheProgramGoesOnWithDefaults) {
    const std::string garbage = RandomBytes(3000);
    WriteFileBytes(IniPath(), garbage);
    ::chmod(IniPath().c_str(), 0640);
    store->OpenSettings(IniPath());

    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0], "FEIL: innstillingsfilen " + IniPath() +
                               " er ikke lesbar tekst (binært innhold); den er tatt vare på som " +
                               BadCopyPath() + ", og programmet går videre med standardverdier");
    EXPECT_EQ(ReadFileBytes(BadCopyPath()), garbage);
    EXPECT_EQ(ModeOf(BadCopyPath()), 0600u);       // it may hold scrambled passwords
    // Opening never rewrites a rejected file; only an explicit save replaces it.
    EXPECT_EQ(ReadFileBytes(IniPath()), garbage);  // nothing written yet
    // The defaults of a new file, stamped.
    EXPECT_EQ(store->GetSetting("s_SetupMenu"), "2");
    EXPECT_EQ(store->GetSetting("WinFrameWidth"), "1920");
    EXPECT_EQ(firstRuns, 1);

    // A later save works, keeps the file's mode and leaves the copy alone.
    store->PutSetting("Firma_Navn", "Blåbær AS");
    ASSERT_TRUE(store->UpdateFile());
    const std::string saved = ReadFileBytes(IniPath());
    // The saved file starts with the stamp section, which shows the garbage was replaced as a
    // whole.
    EXPECT_TRUE(saved.starts_with("[INI_SELF]\r\n")) << saved.substr(0, 40);
    // A value held as UTF-8 is written in the single-byte encoding, because the rejected bytes
    // carried no byte-order mark.
    EXPECT_NE(saved.find("Firma_Navn=Bl\xE5\x62\xE6r AS\r\n"), std::string::npos);
    EXPECT_EQ(ModeOf(IniPath()), 0640u);
    EXPECT_EQ(ReadFileBytes(BadCopyPath()), garbage);

    // The saved file is settings text again: no second copy, no line.
    now.second = 59;
    store = MakeStore();
    store->OpenSettings(IniPath());
    EXPECT_EQ(store->GetSetting("Firma_Navn"), "Blåbær AS");
    EXPECT_EQ(logLines.size(), 1u);
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"solbrekk.ini",
                                                     fs::path(BadCopyPath()).filename().string()}));
}

TEST_F(SettingsFileSafetyTest, ABinaryFileThatStaysIsNotCopiedAgain) {
    // Marked read-only, the damaged file is never replaced; every later start finds it again.
    const std::string garbage = RandomBytes(500);
    WriteFileBytes(IniPath(), garbage);
    ::chmod(IniPath().c_str(), 0444);
    // Opening makes the one copy. The save fails because the file is read-only, so the garbage
    // stays in place.
    store->OpenSettings(IniPath());
    EXPECT_FALSE(store->UpdateFile());

    // A later minute gives a new stamp. The checks below show no new copy is made, and the log
    // line names the existing copy.
    now.minute = 30;  // a later start, another stamp
    store = MakeStore();
    store->OpenSettings(IniPath());
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"solbrekk.ini",
                                                     fs::path(BadCopyPath()).filename().string()}));
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find(BadCopyPath()), std::string::npos) << logLines.back();

    // Other bytes under the same name get a copy of their own.
    ::chmod(IniPath().c_str(), 0644);
    // Different bytes are copied under the current stamp, here minute 30.
    WriteFileBytes(IniPath(), RandomBytes(501));
    store = MakeStore();
    store->OpenSettings(IniPath());
    EXPECT_EQ(ReadFileBytes(IniPath() + ".bad-20260406-093007"), RandomBytes(501));
    // Within the same second, too.
    WriteFileBytes(IniPath(), RandomBytes(502));
    store = MakeStore();
    store->OpenSettings(IniPath());
    EXPECT_EQ(ReadFileBytes(IniPath() + ".bad-20260406-093007-2"), RandomBytes(502));
}

TEST_F(SettingsFileSafetyTest, NewSettingsFileIsTheOwnersAloneAndAnExistingOneKeepsItsMode) {
    // With umask 0, any restriction on a new file must come from the store itself: 0600 for a new
    // file, and the old mode kept for an existing one.
    const mode_t previous = ::umask(0);  // the mode must not depend on a careful umask
    struct Case {
        const char* name;
        unsigned before;  // 0: no file yet
        unsigned after;
    };
    for (const Case& c : {Case{"new file", 0, 0600}, Case{"shared file", 0644, 0644},
                          Case{"group file", 0660, 0660}}) {
        SCOPED_TRACE(c.name);
        fs::remove(IniPath());
        if (c.before != 0) {
            WriteFileBytes(IniPath(), "[STANDARD]\r\nk=v\r\n");
            ::chmod(IniPath().c_str(), c.before);
        }
        store = MakeStore();
        store->OpenSettings(IniPath());
        // Even an unchanged existing file is rewritten here, so each case checks that the mode
        // survives the replacement.
        ASSERT_TRUE(store->UpdateFile());
        EXPECT_EQ(ModeOf(IniPath()), c.after);
    }
    ::umask(previous);
}

// Runs body in a child process (a private mount namespace may be set up there) and returns
// what it reported: empty for success, "unsupported", or the failure's description.
std::string InChild(const std::function<std::string()>& body) {
    // The pipe carries the body's result string back. The child closes the read end and the parent
    // the write end, so that ReadRest sees end-of-file once the child exits.
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(ends[0]);
        // The body runs only in the forked child. Mounts, resource limits, signal dispositions and
        // logLines changed there never reach the test process.
        const std::string result = body();
        // A short write makes the child exit with 1, so the parent reports an abnormal end instead
        // of a cut-off message.
        const bool written =
            ::write(ends[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    // The parent reads to end-of-file before waitpid, so a child whose message fills the pipe is
    // not left blocked on its write.
    const std::string result = test::ReadRest(ends[0]);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash or a nonzero exit gives a string that is neither "" nor "unsupported", so the test
    // fails rather than skips.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended abnormally";
    return result;
}

// A small tmpfs on folder in this (child) process's own mount namespace.
bool MountSmallTmpfs(const fs::path& folder, const char* size) {
    // The new namespace and recursive private propagation keep the tmpfs out of the parent's view.
    // Where unshare or mount is refused, for example without privileges, it returns false and
    // callers report "unsupported". size is passed as mount data, such as "size=64k".
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", folder.c_str(), "tmpfs", 0, size) == 0;
}

// Each case runs in its own child. prepare runs before the old file is written and afterFile after
// it, so a read-only remount can still leave an old file in place.
TEST_F(SettingsFileSafetyTest, EveryFailedSaveIsLoggedAndTheFileStaysWhole) {
    struct Case {
        const char* name;
        int code;                                        // the system's reason in the line
        std::function<bool(const fs::path&)> prepare;    // in the child, before the file exists
        std::function<bool(const fs::path&)> afterFile;  // once the old file is there
    };
    // A 64k tmpfs holds the small old file but not the new one. Remounting read-only after writing
    // gives EROFS. An 8192-byte RLIMIT_FSIZE gives EFBIG.
    const std::vector<Case> cases = {
        {"full disk", ENOSPC, [](const fs::path& f) { return MountSmallTmpfs(f, "size=64k"); },
         [](const fs::path&) { return true; }},
        {"read-only folder", EROFS, [](const fs::path& f) { return MountSmallTmpfs(f, "size=1m"); },
         [](const fs::path& f) {
             return ::mount(nullptr, f.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
         }},
        {"file size limit", EFBIG,
         [](const fs::path&) {
             // Without ignoring SIGXFSZ, passing the size limit would kill the child, and the case
             // would end as "child ended abnormally".
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{8192, 8192};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         [](const fs::path&) { return true; }},
    };
    const std::string old = "[STANDARD]\r\nk=v\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mount exists only in the child, so the parent can remove and recreate the real
        // folder for each case.
        const fs::path folder = dir.path() / "case";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string path = (folder / "solbrekk.ini").string();
        const std::string result = InChild([&]() -> std::string {
            if (!c.prepare(folder)) return "unsupported";
            WriteFileBytes(path, old);
            if (!c.afterFile(folder)) return "unsupported";
            logLines.clear();
            auto child = MakeStore();
            child->OpenSettings(path);
            // A 200000-byte value makes the new file larger than both the 64k tmpfs and the
            // 8192-byte limit.
            child->PutSetting("Stor", std::string(200000, 'x'));
            // All three attempts must fail, and each must log its own line.
            for (int attempt = 0; attempt < 3; ++attempt)
                if (child->UpdateFile()) return "a save succeeded";
            // The expected line has two spaces before the system error number in parentheses.
            const std::string expected = "FEIL: kan ikke skrive innstillingsfilen " + path + "  (" +
                                         std::to_string(c.code) + ")";
            if (logLines != std::vector<std::string>(3, expected))
                return "lines: " + (logLines.empty() ? std::string("none") : logLines.back());
            if (ReadFileBytes(path) != old) return "the old file was changed";
            // A failed save must leave no temporary or partial file beside the settings file.
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename() != "solbrekk.ini")
                    return "left behind: " + entry.path().filename().string();
            return "";
        });
        // A case the system cannot set up is printed and skipped, not counted as a failure.
        if (result == "unsupported") {
            std::printf("skipped case: %s (not available here)\n", c.name);
            continue;
        }
        EXPECT_EQ(result, "");
    }
}

// On a read-only mount the copy cannot be made. The store must say so in one line and then refuse
// every save, because overwriting would lose the only copy of the bytes.
TEST_F(SettingsFileSafetyTest, ABinaryFileWithoutRoomForItsCopyIsNeverOverwritten) {
    const fs::path folder = dir.path() / "ro";
    fs::create_directories(folder);
    const std::string path = (folder / "solbrekk.ini").string();
    const std::string garbage = RandomBytes(700);
    const std::string result = InChild([&]() -> std::string {
        if (!MountSmallTmpfs(folder, "size=1m")) return "unsupported";
        WriteFileBytes(path, garbage);
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "unsupported";
        auto child = MakeStore();
        child->OpenSettings(path);
        const std::string expected = "FEIL: innstillingsfilen " + path +
                                     " er ikke lesbar tekst (binært innhold), og kopien " + path +
                                     ".bad-20260406-090507 kunne ikke lages  (" +
                                     std::to_string(EROFS) + "); filen blir ikke overskrevet";
        if (logLines.size() != 1 || logLines[0] != expected)
            return "line: " + (logLines.empty() ? std::string("none") : logLines[0]);
        // The save must fail here; success would mean the uncopied bytes were replaced.
        if (child->UpdateFile()) return "the file was overwritten";
        return ReadFileBytes(path) == garbage ? "" : "the file changed";
    });
    // Without namespaces or remount rights the whole test is skipped.
    if (result == "unsupported") GTEST_SKIP() << "no read-only mount available";
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace tavlesrv
