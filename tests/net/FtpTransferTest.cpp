/*
 * Drives FtpTransfer end to end against a Python FTP server started over a per-test folder,
 * checking the bytes that arrive, the exact log lines, the view's events and the side files left
 * beside a downloaded file. The fixture opens the settings store and creates the server root and a
 * local folder. StartServer then starts the server and writes the FTP profile that points at it.
 * Transfer builds a context on that same store, so StartServer must run first in any test that
 * connects. RecordingFtpView and the log vector capture everything the transfer reports, and the
 * tests compare them against fixed sequences.
 */
#include "net/FtpTransfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "settings/PasswordScrambler.h"
#include "tests/support/TestCertificates.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ServerProcess.h"
#include "tests/settings/SettingsStoreFixture.h"

namespace tavlesrv::test {
namespace {

namespace fs = std::filesystem;

// Show, file, connection and close calls are appended to events in call order, so tests can check
// which one came last. Maximum and progress keep only the latest value, so a finished transfer
// shows its full byte count in both.
class RecordingFtpView : public FtpView {
public:
    std::vector<std::string> events;
    std::int64_t maximum = 0;
    std::int64_t progress = 0;
    void ShowTransfer(const std::string& caption) override { events.push_back("show " + caption); }
    void SetFileName(const std::string& name) override { events.push_back("file " + name); }
    void SetMaximum(std::int64_t bytes) override { maximum = bytes; }
    void SetProgress(std::int64_t bytes) override { progress = bytes; }
    void SetConnected(bool connected) override {
        events.push_back(connected ? "Tilkoblet" : "Frakoblet");
    }
    void CloseTransfer() override { events.push_back("close"); }
};

class FtpTransferTest : public SettingsStoreFixture {
protected:
    // The store must be open before StartServer writes the profile into it. The readonly folder
    // under the server root is where the upload test later points the profile's folder, expecting
    // the upload to fail.
    void SetUp() override {
        store->OpenSettings(IniPath());
        fs::create_directories(Root() / "readonly");
        fs::create_directories(dir.path() / "local");
    }

    fs::path Root() const { return dir.path() / "ftproot"; }
    // Joins by plain concatenation, as the other paths from dir.folder() in this file do.
    // Local("") is therefore the local folder with its trailing slash, as the download log line
    // expects.
    std::string Local(const std::string& name) const { return dir.folder() + "local/" + name; }

    // With tls, the test certificates are written into the test folder and the server gets its
    // certificate and key as extra arguments. The profile's port is whatever ServerProcess
    // reports, and its ssl flag mirrors tls.
    void StartServer(bool tls = false) {
        std::vector<std::string> command{"/usr/bin/python3", NetScript("ftp_server.py"), Root().string()};
        if (tls) {
            WriteTestCertificates(dir.path().string());
            command.push_back(dir.folder() + "server.pem");
            command.push_back(dir.folder() + "server.key");
        }
        server = std::make_unique<ServerProcess>(command);
        ServerProfile profile;
        profile.name = "Test";
        profile.server = "127.0.0.1";
        profile.username = "tester";
        profile.password = "hemmeleg";
        profile.port = std::to_string(server->port());
        profile.ssl = tls;
        WriteServerProfile(*store, "FTP", profile);
    }

    // An empty caBundle is what the TLS test uses to show that the test CA is not trusted by
    // default. The log lambda captures this, so a returned transfer must not outlive the fixture.
    FtpTransfer Transfer(std::string caBundle = {}) {
        FtpContext context;
        context.settings = store.get();
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        context.view = &view;
        context.caBundle = std::move(caBundle);
        context.timeout = std::chrono::seconds(10);
        return FtpTransfer(std::move(context));
    }

    std::unique_ptr<ServerProcess> server;
    RecordingFtpView view;
    std::vector<std::string> log;
};

// The 70000-byte body makes the view's maximum and final progress both equal the whole file size.
TEST_F(FtpTransferTest, SendFilUploadsIntoTheFolder) {
    StartServer();
    const std::string body(70000, 'u');
    WriteFileBytes(Local("rapport.txt"), body);
    auto transfer = Transfer();
    // Zero is the success code here and in every other transfer call in this file.
    EXPECT_EQ(transfer.SendFil(Local("rapport.txt")), 0);
    EXPECT_EQ(ReadFileBytes(Root() / "rapport.txt"), body);
    EXPECT_EQ(view.maximum, 70000);
    EXPECT_EQ(view.progress, 70000);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "FTP: Starter ny sesjon for opplasting av " + Local("rapport.txt"),
                       "FTP: Kobler til 127.0.0.1 som bruker tester", "FTP: Kobler fra."}));
    EXPECT_EQ(view.events.back(), "close");

    // Into the profile's folder, joined with "/".
    store->WriteString("SERVER-SETTING-FTP", "folder", "readonly");
    EXPECT_EQ(transfer.SendFil(Local("rapport.txt")), kFtpUploadFailed);
    EXPECT_FALSE(fs::exists(Root() / "readonly/rapport.txt"));
}

// The expected log fixes the order of the replacement. The download goes to liste.tmp, and only
// after disconnecting is the existing liste.old deleted. Then liste.dat becomes liste.old, and
// liste.tmp becomes liste.dat. The size 11 in the log is the length of "new content".
TEST_F(FtpTransferTest, HentFilReplacesTheLocalFileAndKeepsTheOldCopy) {
    StartServer();
    WriteFileBytes(Root() / "liste.dat", "new content");
    WriteFileBytes(Local("liste.dat"), "old content");
    WriteFileBytes(Local("liste.old"), "older");
    auto transfer = Transfer();
    EXPECT_EQ(transfer.HentFil(Local("liste.dat")), 0);
    EXPECT_EQ(ReadFileBytes(Local("liste.dat")), "new content");
    EXPECT_EQ(ReadFileBytes(Local("liste.old")), "old content");
    EXPECT_FALSE(fs::exists(Local("liste.tmp")));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "FTP: Starter ny sesjon for nedlasting av liste.dat til " + Local(""),
                       "FTP: Kobler til 127.0.0.1 som bruker tester",
                       "FTP: filstørrelse 11",
                       "FTP: Tilkoblet, henter filen liste.dat",
                       "FTP: Kobler fra.",
                       "FTP: slettet midlertidig fil: " + Local("liste.old"),
                       "FTP: endret navn på " + Local("liste.dat") + " til " + Local("liste.old"),
                       "FTP: endret navn på " + Local("liste.tmp") + " til " + Local("liste.dat"),
                   }));
}

// A missing remote file fails the download and leaves the local copy alone. An empty remote file
// returns success yet still keeps the local content and makes no old copy.
TEST_F(FtpTransferTest, AMissingOrEmptyRemoteFileChangesNothing) {
    StartServer();
    WriteFileBytes(Local("borte.dat"), "mine");
    auto transfer = Transfer();
    EXPECT_EQ(transfer.HentFil(Local("borte.dat")), kFtpDownloadFailed);
    EXPECT_EQ(ReadFileBytes(Local("borte.dat")), "mine");
    EXPECT_EQ(log.at(2), "FTP: finner ikke filen borte.dat, avbryter forbindelse");
    EXPECT_EQ(log.at(3), "FTP: 127.0.0.1 frakoblet");

    WriteFileBytes(Root() / "tom.dat", "");
    WriteFileBytes(Local("tom.dat"), "mine");
    EXPECT_EQ(transfer.HentFil(Local("tom.dat")), 0);
    EXPECT_EQ(ReadFileBytes(Local("tom.dat")), "mine");
    EXPECT_FALSE(fs::exists(Local("tom.old")));
}

// The remote file is 512 KiB, but the child process may write only 64 KiB, so writing the
// temporary copy fails. GoogleTest expectations inside the forked child would not reach this
// process, so the child reports only through its exit code: 0 exactly when HentFil returned
// kFtpDownloadFailed.
TEST_F(FtpTransferTest, AFullDiskKeepsTheLocalFile) {
    StartServer();
    WriteFileBytes(Root() / "stor.dat", std::string(512 * 1024, 's'));
    WriteFileBytes(Local("stor.dat"), "mine");
    const int code = RunWithFileSizeLimit(64 * 1024, [&] {
        auto transfer = Transfer();
        return transfer.HentFil(Local("stor.dat")) == kFtpDownloadFailed ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFileBytes(Local("stor.dat")), "mine");
    EXPECT_FALSE(fs::exists(Local("stor.tmp")));
    EXPECT_FALSE(fs::exists(Local("stor.old")));
}

// The side names replace everything from the first dot of the file name, never of the folder:
// "a.b.c" gives "a.tmp" and "a.old". A suffix is appended instead when there is no dot, when the
// only dot leads the name, or when the result would be the file itself, as "liste.tmp" gives
// "liste.tmp.tmp". Each bystander sits at a name a slightly different rule would produce, such as
// a cut in the folder or at the last dot.
TEST_F(FtpTransferTest, SideCopiesTakeTheirNamesFromTheFileNameOnly) {
    StartServer();
    struct Case {
        std::string local;      // below the test folder
        std::string temporary;  // the names the transfer uses
        std::string oldCopy;
        std::string bystander;  // a file of someone else's that must stay as it is
    };
    const Case cases[] = {
        {"v1.2/f.dat", "v1.2/f.tmp", "v1.2/f.old", "v1.old"},
        {"my.dir/list.dat", "my.dir/list.tmp", "my.dir/list.old", "my.old"},
        {"liste.tmp", "liste.tmp.tmp", "liste.old", "liste.tmp.tm"},
        {"gamal.old", "gamal.tmp", "gamal.old.old", "gamal.ol"},
        {".profil", ".profil.tmp", ".profil.old", ".tmp"},
        {"a.b.c", "a.tmp", "a.old", "a.b.tmp"},
        {"utan", "utan.tmp", "utan.old", "utan.tm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        const std::string local = dir.folder() + c.local;
        const FtpSideNames names = FtpSideNamesFor(local);
        EXPECT_EQ(names.temporary, dir.folder() + c.temporary);
        EXPECT_EQ(names.oldCopy, dir.folder() + c.oldCopy);

        fs::create_directories(fs::path(local).parent_path());
        const std::string name = fs::path(local).filename().string();
        WriteFileBytes(Root() / name, "new " + name);
        WriteFileBytes(local, "mine");
        // The replaced file's mode stays.
        fs::permissions(local, fs::perms::owner_all | fs::perms::group_read);
        WriteFileBytes(dir.folder() + c.bystander, "someone else's");
        auto transfer = Transfer();
        EXPECT_EQ(transfer.HentFil(local), 0);
        EXPECT_EQ(ReadFileBytes(local), "new " + name);
        EXPECT_EQ(fs::status(local).permissions(), fs::perms::owner_all | fs::perms::group_read);
        EXPECT_EQ(ReadFileBytes(dir.folder() + c.oldCopy), "mine");
        EXPECT_FALSE(fs::exists(dir.folder() + c.temporary));
        EXPECT_EQ(ReadFileBytes(dir.folder() + c.bystander), "someone else's");
    }
}

// A file already named ark.tmp keeps its content, so the download must use some other temporary
// name. Counting exactly three entries shows that this other name is gone afterwards as well.
TEST_F(FtpTransferTest, AFileUnderTheTemporaryNameIsNeverOverwritten) {
    StartServer();
    WriteFileBytes(Root() / "ark.dat", "new");
    WriteFileBytes(Local("ark.dat"), "mine");
    WriteFileBytes(Local("ark.tmp"), "someone else's");
    auto transfer = Transfer();
    EXPECT_EQ(transfer.HentFil(Local("ark.dat")), 0);
    EXPECT_EQ(ReadFileBytes(Local("ark.dat")), "new");
    EXPECT_EQ(ReadFileBytes(Local("ark.tmp")), "someone else's");
    EXPECT_EQ(ReadFileBytes(Local("ark.old")), "mine");
    // Nothing is left beside them.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path() / "local")) ++files;
    EXPECT_EQ(files, 3u);
}

// Both target names are non-empty folders, so neither rename can succeed. The expectations show
// that the temporary copy is removed, both folders stay intact, and the error naming the final
// rename is the last log line.
TEST_F(FtpTransferTest, AFailedFinalRenameLeavesNoTemporaryFile) {
    StartServer();
    WriteFileBytes(Root() / "mappe.dat", "new");
    // The local name and the old copy's name are both folders with something inside: the
    // new file can take neither.
    fs::create_directories(dir.path() / "local/mappe.dat/inni");
    fs::create_directories(dir.path() / "local/mappe.old/inni");
    auto transfer = Transfer();
    EXPECT_EQ(transfer.HentFil(Local("mappe.dat")), kFtpDownloadFailed);
    EXPECT_FALSE(fs::exists(Local("mappe.tmp")));
    EXPECT_TRUE(fs::is_directory(Local("mappe.dat/inni")));
    EXPECT_TRUE(fs::is_directory(Local("mappe.old/inni")));
    EXPECT_EQ(log.back(), "FEIL: FTP: kan ikke endre navn på " + Local("mappe.tmp") + " til " +
                              Local("mappe.dat"));
}

// A wrong password gives different codes and log numbers for upload (502) and download (501), and
// the local file stays as it was. The loop checks that the wrong password text never appears in
// any log line.
TEST_F(FtpTransferTest, WrongPasswordOrNoServerGiveTheConnectionErrors) {
    StartServer();
    store->WriteString("SERVER-SETTING-FTP", "password", ScramblePassword("feil"));
    WriteFileBytes(Local("x.dat"), "x");
    auto transfer = Transfer();
    EXPECT_EQ(transfer.SendFil(Local("x.dat")), kFtpNoConnectionUpload);
    EXPECT_EQ(log.back(), "FTP: Feil nr. 502, kunne ikke koble til");
    EXPECT_EQ(transfer.HentFil(Local("x.dat")), kFtpNoConnectionDownload);
    EXPECT_EQ(log.back(), "FTP: Feil nr. 501, kunne ikke koble til 127.0.0.1 med brukernavn tester");
    EXPECT_EQ(ReadFileBytes(Local("x.dat")), "x");
    for (const auto& line : log) EXPECT_EQ(line.find("feil"), std::string::npos) << line;

    // With the port set to 1, the download fails to connect. Sending a missing local file then
    // fails with the upload code, and the size message is the last log line.
    store->WriteString("SERVER-SETTING-FTP", "port", "1");
    EXPECT_EQ(transfer.HentFil(Local("x.dat")), kFtpNoConnectionDownload);
    WriteFileBytes(Local("gone"), "");
    EXPECT_EQ(transfer.SendFil(Local("missing.dat")), kFtpUploadFailed);
    EXPECT_EQ(log.back(), "FTP: Kan ikke finne filstørrelse, avbryter.");
}

// The upload sends hemmeleg.old, the old copy that the trusted download's rotation just made, so
// the server ends up with the earlier local content.
TEST_F(FtpTransferTest, ExplicitTlsWithTheServersCaAndRefusedWithoutIt) {
    StartServer(true);
    WriteFileBytes(Root() / "hemmeleg.dat", "over tls");
    WriteFileBytes(Local("hemmeleg.dat"), "old");
    // The test's CA is not among the system's: the server cannot be trusted.
    auto untrusting = Transfer();
    EXPECT_EQ(untrusting.HentFil(Local("hemmeleg.dat")), kFtpNoConnectionDownload);
    EXPECT_EQ(ReadFileBytes(Local("hemmeleg.dat")), "old");

    auto trusting = Transfer(dir.folder() + "ca.pem");
    EXPECT_EQ(trusting.HentFil(Local("hemmeleg.dat")), 0);
    EXPECT_EQ(ReadFileBytes(Local("hemmeleg.dat")), "over tls");
    EXPECT_EQ(trusting.SendFil(Local("hemmeleg.old")), 0);
    EXPECT_EQ(ReadFileBytes(Root() / "hemmeleg.old"), "old");
}

// No server or view is set up here: EnsureFtpProfile finds an empty FTP section, shows the
// settings dialog once with its caption and kind, and fills in and stores the defaults. It leaves
// the store's current section at kStandard.
TEST_F(FtpTransferTest, AnEmptyProfileGetsTheDefaultAndTheDialog) {
    std::vector<std::string> dialogs;
    FtpContext context;
    context.settings = store.get();
    context.showServerSettings = [&](const std::string& caption, const std::string& kind) {
        dialogs.push_back(caption + "|" + kind);
    };
    FtpTransfer transfer(std::move(context));
    transfer.EnsureFtpProfile();
    EXPECT_EQ(dialogs, std::vector<std::string>{"Oppsett FTP-server|FTP"});
    EXPECT_EQ(transfer.Profile().server, kDefaultFtpServer);
    EXPECT_EQ(transfer.Profile().username, "anonymous");
    EXPECT_EQ(store->ReadString("SERVER-SETTING-FTP", "name", ""), "Solbrekk FTP-server");
    EXPECT_EQ(store->ReadString("SERVER-SETTING-FTP", "password", ""),
              ScramblePassword("anonymous"));
    EXPECT_EQ(store->ReadString("SERVER-SETTING-FTP", "port", ""), "21");
    EXPECT_EQ(store->CurrentSection(), SettingsStore::kStandard);
}

// An unknown kind gets an empty port.
TEST(ServerProfileTest, EmptyPortsTakeTheKindsDefault) {
    const std::pair<const char*, const char*> cases[] = {
        {"FTP", "21"}, {"HTTP", "80"}, {"LOG", "80"},     {"CFG", "21"},
        {"SMB", "445"}, {"MAIL", "80"}, {"RDP", "3389"}, {"ANNA", ""}};
    for (const auto& [kind, port] : cases) EXPECT_EQ(DefaultServerPort(kind), port) << kind;
}

}  // namespace
}  // namespace tavlesrv::test
