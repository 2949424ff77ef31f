/*
 * Tests UpdateDownloader against a Python HTTP server run as a child process over a temporary web
 * folder. A second instance serves the same folder over TLS with test certificates. The fixture
 * builds each downloader from an UpdateContext whose callbacks only record: views write into one
 * shared Record, and opens, launches, terminations and log lines go into fixture vectors. A test
 * writes served files under web/files and local copies in the fixture folder, calls the
 * downloader, and then checks contents, modes, times, recorded events and the request lines the
 * server appends to web/requests.log.
 */
#include "net/UpdateDownload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/TestCertificates.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ServerProcess.h"
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/WaitUntil.h"

namespace tavlesrv::test {
namespace {

namespace fs = std::filesystem;

// The download window's part, recorded; closes itself (cancels) after cancelAfter bytes.
class RecordingView : public DownloadView {
public:
    // The record outlives the views. The downloader makes and destroys views through makeView, and
    // every view writes into this one record, so a test can inspect it afterwards.
    struct Record {
        std::vector<std::string> events;
        std::vector<std::string> messages;
        std::int64_t expected = 0;
        std::int64_t lastProgress = 0;
        // -1 never cancels; any other value makes Progress return false once done reaches it.
        std::int64_t cancelAfter = -1;
        // The constructor raises this count and the destructor lowers it, so 0 after a call means
        // every view made for that call is gone.
        int views = 0;
        // Runs on each progress event, as the window's own events run then.
        std::function<void()> onProgress;
    };
    explicit RecordingView(Record& record) : m_record(record) { ++m_record.views; }
    ~RecordingView() override { --m_record.views; }
    void BeginTransfer(const std::string& url, const std::string& file) override {
        m_record.events.push_back("begin " + url + " " + file);
    }
    void SetExpectedSize(std::int64_t size) override { m_record.expected = size; }
    bool Progress(std::int64_t done) override {
        m_record.lastProgress = done;
        if (m_record.onProgress) m_record.onProgress();
        // Returning false asks the downloader to stop. With cancelAfter 4096, reports of up to
        // 4095 bytes continue, and the first report of 4096 or more cancels.
        return m_record.cancelAfter < 0 || done < m_record.cancelAfter;
    }
    void EndTransfer() override { m_record.events.push_back("end"); }
    void ShowMessage(const std::string& text) override { m_record.messages.push_back(text); }

private:
    Record& m_record;
};

class UpdateDownloadTest : public SettingsStoreFixture {
protected:
    // The served tree, with its 64 subfolder, and the program folder are created before the server
    // starts.
    void SetUp() override {
        fs::create_directories(dir.path() / "web/files/64");
        fs::create_directories(dir.path() / "program");
        // The settings file is opened before any downloader reads or writes the store.
        store->OpenSettings(IniPath());
        // ServerProcess blocks until the script prints its port, so base is usable as soon as
        // SetUp returns.
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"/usr/bin/python3", NetScript("http_server.py"), Web()});
        base = "http://127.0.0.1:" + std::to_string(server->port());
    }

    std::string Web() const { return dir.path().string() + "/web"; }
    fs::path Served(const std::string& name) const { return dir.path() / "web/files" / name; }
    std::string Local(const std::string& name) const { return dir.folder() + name; }

    // Each call builds a fresh downloader over the same recorders. arguments stand for the
    // program's command line, and FetchFromUpdateFolder looks at its third element for "-f".
    std::unique_ptr<UpdateDownloader> Downloader(std::vector<std::string> arguments = {"tavlesrv"}) {
        UpdateContext context;
        context.settings = store.get();
        context.programFolder = dir.folder() + "program/";
        context.arguments = std::move(arguments);
        // Relative names resolve under the served files folder. In the minute test,
        // RemoteFileIsNewer(..., "prog.dat") is answered by Served("64/prog.dat"), so the
        // downloader inserts 64/ itself.
        context.updateRootUrl = base + "/files/";
        context.makeView = [this] { return std::make_unique<RecordingView>(record); };
        context.shellOpen = [this](const std::string& file) { opened.push_back(file); };
        context.launch = [this](const std::vector<std::string>& argv, const std::string& folder) {
            launched.push_back(argv);
            launchFolder = folder;
        };
        // This bundle exists only after StartTls has written the certificates, so https URLs work
        // only in tests that call it.
        context.caBundle = dir.folder() + "certs/ca.pem";
        context.terminate = [this] { ++terminations; };
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        return std::make_unique<UpdateDownloader>(std::move(context));
    }

    // The same folder served over https too, with a CA of the test's own.
    void StartTls() {
        // The certificates must exist before the second server starts, because it is given the
        // server certificate and key as arguments.
        fs::create_directories(dir.path() / "certs");
        WriteTestCertificates(dir.folder() + "certs");
        tlsServer = std::make_unique<ServerProcess>(std::vector<std::string>{
            "/usr/bin/python3", NetScript("http_server.py"), Web(), dir.folder() + "certs/server.pem",
            dir.folder() + "certs/server.key"});
        tlsBase = "https://127.0.0.1:" + std::to_string(tlsServer->port());
    }

    std::vector<std::string> Requests() const {
        // The script writes one "METHOD path" line per request. The first test expects a HEAD,
        // then a GET.
        return SplitLines(ReadFileBytes(dir.path() / "web/requests.log"));
    }

    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ServerProcess> tlsServer;
    std::string base;
    std::string tlsBase;
    RecordingView::Record record;
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> launched;
    std::string launchFolder;
    std::vector<std::string> log;
    int terminations = 0;
};

TEST_F(UpdateDownloadTest, DownloadReplacesTheFileWithTheServersCopyAndTime) {
    const std::string body(300000, 'x');
    WriteFileBytes(Served("ny fil.bin"), body);
    SetModificationTime(Served("ny fil.bin"), AtSecond(30));
    WriteFileBytes(Local("ny fil.bin"), "old");
    // A mode other than the default, so the check after the download shows it was carried over.
    fs::permissions(Local("ny fil.bin"), fs::perms::owner_all | fs::perms::group_read);
    auto downloader = Downloader();

    // The URL carries a literal space; the request check below shows how it goes out on the wire.
    ASSERT_TRUE(downloader->DownloadToFile(Local("ny fil.bin"), base + "/files/ny fil.bin"));
    EXPECT_EQ(ReadFileBytes(Local("ny fil.bin")), body);
    // The replaced file's mode stays.
    EXPECT_EQ(fs::status(Local("ny fil.bin")).permissions(),
              fs::perms::owner_all | fs::perms::group_read);
    // The transfer goes through a ".part" file beside the target, and that file must be gone after
    // success.
    EXPECT_FALSE(fs::exists(Local("ny fil.bin.part")));
    EXPECT_EQ(ModificationTime(Local("ny fil.bin")), AtSecond(30));
    EXPECT_EQ(record.expected, 300000);
    EXPECT_EQ(record.lastProgress, 300000);
    EXPECT_TRUE(record.messages.empty());
    // The window made for this call is gone again.
    EXPECT_EQ(record.views, 0);
    // Spaces go out as %20, nothing else is touched.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"HEAD /files/ny%20fil.bin",
                                                     "GET /files/ny%20fil.bin"}));
    // The copy now carries the server's time: not newer any more.
    EXPECT_EQ(downloader->RemoteFileIsNewer(Local("ny fil.bin"), base + "/files/ny fil.bin"), 0);
}

TEST_F(UpdateDownloadTest, FailedTransfersKeepTheOldFileAndLeaveNoPart) {
    WriteFileBytes(Served("data.bin"), std::string(200000, 'y'));
    StartTls();
    struct Case {
        std::string url;
        std::string why;
    };
    // The path prefixes ask the server script for a failure. Port 1 has no listener. The last case
    // asks the TLS server to redirect to the plain http port.
    const Case cases[] = {
        {base + "/404/data.bin", "404"},
        {base + "/500/data.bin", "500"},
        {base + "/half/data.bin", "body cut short"},
        {"http://127.0.0.1:1/files/data.bin", "no connection"},
        {tlsBase + "/to/" + std::to_string(server->port()) + "/data.bin",
         "redirect from https to http"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from the same old copy, cleared messages and a fresh downloader, so an
        // earlier case leaves nothing behind.
        WriteFileBytes(Local("data.bin"), "good old copy");
        record.messages.clear();
        auto downloader = Downloader();
        EXPECT_FALSE(downloader->DownloadToFile(Local("data.bin"), c.url));
        EXPECT_EQ(ReadFileBytes(Local("data.bin")), "good old copy");
        EXPECT_FALSE(fs::exists(Local("data.bin.part")));
        // Every failure kind gives one message with exactly the requested URL and nothing else.
        EXPECT_EQ(record.messages, std::vector<std::string>{"Error downloading: " + c.url});
    }
}

TEST_F(UpdateDownloadTest, AFullDiskKeepsTheOldFile) {
    WriteFileBytes(Served("big.bin"), std::string(512 * 1024, 'b'));
    WriteFileBytes(Local("big.bin"), "good old copy");
    // The download runs under a 64 KiB file size limit, well below the 512 KiB body, so writing
    // the part file fails. The outcome comes back as a code: 0 means failed with exactly the
    // expected message, 1 means succeeded, 2 means failed with other messages.
    const int code = RunWithFileSizeLimit(64 * 1024, [&] {
        auto downloader = Downloader();
        const bool ok = downloader->DownloadToFile(Local("big.bin"), base + "/files/big.bin");
        return ok ? 1 : record.messages == std::vector<std::string>{
                                               "Error downloading: " + base + "/files/big.bin"}
                            ? 0
                            : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFileBytes(Local("big.bin")), "good old copy");
    EXPECT_FALSE(fs::exists(Local("big.bin.part")));
}

TEST_F(UpdateDownloadTest, ClosingTheWindowCancelsARunningTransfer) {
    WriteFileBytes(Served("slow.bin"), std::string(100 * 1024, 's'));
    WriteFileBytes(Local("slow.bin"), "keep me");
    // On the slow path, the fourth kibibyte reported makes the view cancel mid-transfer.
    record.cancelAfter = 4096;
    auto downloader = Downloader();
    // The cancel counts as a failed download: the old file is kept, no part file remains, and the
    // usual error message is shown.
    EXPECT_FALSE(downloader->DownloadToFile(Local("slow.bin"), base + "/slow/slow.bin"));
    EXPECT_EQ(ReadFileBytes(Local("slow.bin")), "keep me");
    EXPECT_FALSE(fs::exists(Local("slow.bin.part")));
    EXPECT_EQ(record.messages,
              std::vector<std::string>{"Error downloading: " + base + "/slow/slow.bin"});
}

TEST_F(UpdateDownloadTest, WithoutALengthThePercentageHasNothingToGoOn) {
    WriteFileBytes(Served("open.bin"), std::string(50000, 'o'));
    auto downloader = Downloader();
    // The /nolength/ path sends the body with no size, so SetExpectedSize is never given one and
    // DownLoadSize stays 0, yet every byte still arrives.
    ASSERT_TRUE(downloader->DownloadToFile(Local("open.bin"), base + "/nolength/open.bin"));
    EXPECT_EQ(record.expected, 0);
    EXPECT_EQ(downloader->DownLoadSize(), 0);
    EXPECT_EQ(record.lastProgress, 50000);
    EXPECT_EQ(fs::file_size(Local("open.bin")), 50000u);
}

TEST_F(UpdateDownloadTest, AFolderThatCannotBeWrittenKeepsTheOldFile) {
    if (::geteuid() == 0) {
        // root writes anywhere: an old file that is a folder cannot be replaced instead.
        fs::create_directories(Local("target/inside"));
        WriteFileBytes(Served("target"), "new");
        auto downloader = Downloader();
        EXPECT_FALSE(downloader->DownloadToFile(Local("target"), base + "/files/target"));
        EXPECT_TRUE(fs::is_directory(Local("target/inside")));
        EXPECT_FALSE(fs::exists(Local("target.part")));
        // The message joins the path in parentheses and the URL with no space between them.
        EXPECT_EQ(record.messages, std::vector<std::string>{"Unable to delete old file (" +
                                                            Local("target") + ")" + base +
                                                            "/files/target"});
        return;
    }
    fs::create_directories(Local("locked"));
    WriteFileBytes(Local("locked/f.bin"), "old");
    // Read and execute only: the old file can be read, but no part file can be created beside it.
    fs::permissions(Local("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    WriteFileBytes(Served("f.bin"), "new");
    auto downloader = Downloader();
    EXPECT_FALSE(downloader->DownloadToFile(Local("locked/f.bin"), base + "/files/f.bin"));
    // Restored right after the call, before the old file is read back.
    fs::permissions(Local("locked"), fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(Local("locked/f.bin")), "old");
}

TEST_F(UpdateDownloadTest, NewerIsDecidedToTheMinute) {
    WriteFileBytes(Served("64/prog.dat"), "x");
    WriteFileBytes(Local("prog.dat"), "x");
    auto downloader = Downloader();
    // Local at second 5. Remote at second 55 is 50 s later and still counts as not newer. Remote
    // at 5 + 60 counts as newer. Remote at 5 − 60 counts as not newer.
    SetModificationTime(Local("prog.dat"), AtSecond(5));

    SetModificationTime(Served("64/prog.dat"), AtSecond(55));
    EXPECT_EQ(downloader->RemoteFileIsNewer(Local("prog.dat"), "prog.dat"), 0);
    SetModificationTime(Served("64/prog.dat"), AtSecond(5) + 60);
    EXPECT_EQ(downloader->RemoteFileIsNewer(Local("prog.dat"), "prog.dat"), 1);
    SetModificationTime(Served("64/prog.dat"), AtSecond(5) - 60);
    EXPECT_EQ(downloader->RemoteFileIsNewer(Local("prog.dat"), "prog.dat"), 0);

    // A missing local file answers 0, not newer. An unreachable server or a file the server does
    // not have answers -1. None of these cases shows a message.
    EXPECT_EQ(downloader->RemoteFileIsNewer(Local("missing.dat"), "prog.dat"), 0);
    EXPECT_EQ(downloader->RemoteFileIsNewer(Local("prog.dat"), "http://127.0.0.1:1/prog.dat"),
              -1);
    EXPECT_EQ(downloader->RemoteFileIsNewer(Local("prog.dat"), "gone.dat"), -1);
    EXPECT_TRUE(record.messages.empty());
}

TEST_F(UpdateDownloadTest, TheUpdaterIsFetchedWhenMissingAndStarted) {
    WriteFileBytes(Served("64/brinvokEn"), "#!/bin/sh\n");
    StartTls();
    // The updater's own address is the TLS server's 64 folder, so the fetch comes over https.
    store->PutSetting("BrinvokDownloadURL", tlsBase + "/files/64/");
    auto downloader = Downloader();
    // RefreshUpdater fetches the updater into the program folder because no copy is there yet.
    downloader->RefreshUpdater(false);
    const std::string updater = dir.folder() + "program/brinvokEn";
    EXPECT_EQ(ReadFileBytes(updater), "#!/bin/sh\n");

    downloader->StartUpdater();
    // Run directly, without arguments, never through the desktop's opener.
    EXPECT_TRUE(opened.empty());
    // argv holds only the updater's path: no arguments.
    EXPECT_EQ(launched, std::vector<std::vector<std::string>>{{updater}});
    EXPECT_EQ(launchFolder, dir.folder() + "program/");
    // The fetched file must be executable by its owner for the direct launch.
    EXPECT_TRUE(fs::status(updater).permissions() != fs::perms::none &&
                (fs::status(updater).permissions() & fs::perms::owner_exec) != fs::perms::none);
    // Starting the updater also ends the program once and leaves a shutdown pending in the store.
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(store->ShutdownPending());
    EXPECT_EQ(store->GetSetting("anything"), "");
}

TEST_F(UpdateDownloadTest, OnlyAnUpdaterThatCameOverHttpsIsRun) {
    WriteFileBytes(Served("64/brinvokEn"), "#!/bin/sh\n");
    StartTls();
    const std::string updater = dir.folder() + "program/brinvokEn";
    struct Case {
        std::string why;
        std::string address;                     // BrinvokDownloadURL
        std::function<void()> prepare;           // the program folder before the start
        std::string problem;                     // the FEIL line's end
    };
    // The first case fetches over plain http. The second has an old local copy but cannot reach
    // its https server. The third puts a symlink where the updater goes. None of them may be
    // launched.
    const Case cases[] = {
        {"plain http", base + "/files/64/", [] {}, " er ikkje henta over https no; det blir ikkje starta"},
        {"https, but the server cannot be asked", "https://127.0.0.1:1/",
         [&] { WriteFileBytes(updater, "#!/bin/sh\n"); },
         " er ikkje henta over https no; det blir ikkje starta"},
        {"a link in the updater's place", tlsBase + "/files/64/",
         [&] {
             WriteFileBytes(dir.folder() + "elsewhere", "#!/bin/sh\n");
             // The link's target gets a time two hours ahead. The expected line is the one for a
             // file that is not a regular file of ours, not the https one.
             SetModificationTime(dir.folder() + "elsewhere", std::time(nullptr) + 7200);
             fs::create_symlink(dir.folder() + "elsewhere", updater);
         },
         " er ikkje ei vanleg fil som høyrer oss til"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts with no updater in the program folder; prepare may then put one there.
        fs::remove(updater);
        c.prepare();
        store->PutSetting("BrinvokDownloadURL", c.address);
        log.clear();
        launched.clear();
        terminations = 0;
        // A fresh downloader per case, so the address just stored is the one read.
        Downloader()->StartUpdater();
        EXPECT_TRUE(launched.empty());
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(log.back(), "FEIL: Oppdateringsprogrammet " + updater + c.problem);
        // The program ends all the same.
        EXPECT_EQ(terminations, 1);
    }
}

TEST_F(UpdateDownloadTest, TheUpdaterRunsInASessionOfItsOwn) {
    // Writes its argument count and session id where the test can read them.
    const std::string marker = dir.folder() + "started";
    // The script writes to marker.new, then renames it to marker, so the file appears whole and
    // the wait never reads half a line.
    WriteFileBytes(Served("64/brinvokEn"),
                   "#!/bin/sh\necho \"$# $(ps -o sid= -p $$ | tr -d ' ')\" > " + marker + ".new\n"
                   "mv " + marker + ".new " + marker + "\n");
    StartTls();
    store->PutSetting("BrinvokDownloadURL", tlsBase + "/files/64/");
    UpdateContext context;
    context.settings = store.get();
    context.programFolder = dir.folder() + "program/";
    context.caBundle = dir.folder() + "certs/ca.pem";
    context.terminate = [this] { ++terminations; };
    // A context without a launch callback, so the updater really runs as a process.
    UpdateDownloader(std::move(context)).StartUpdater();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(marker); }));
    const std::string started = ReadFileBytes(marker);
    // "0 " means the updater got no arguments.
    EXPECT_EQ(started.substr(0, 2), "0 ");
    // A session id other than the test's own shows the updater was started in a new session.
    EXPECT_NE(std::stol(started.substr(2)), static_cast<long>(::getsid(0)));
    EXPECT_EQ(terminations, 1);
}

TEST_F(UpdateDownloadTest, ASecondStartDuringATransferIsRefused) {
    const std::string body(200 * 1024, 'r');
    WriteFileBytes(Served("first.bin"), body);
    WriteFileBytes(Served("second.bin"), "other");
    WriteFileBytes(Local("first.bin"), "old");
    auto downloader = Downloader();
    // A view set up front, as the window holds it, so RunTransfer has a view to run in.
    downloader->SetView(std::make_unique<RecordingView>(record));
    // A double click on the window, then the print setup's "Download", while the first
    // transfer runs.
    std::vector<std::string> refused;
    // The first progress report runs the three competing calls once; the guard keeps later reports
    // from repeating them.
    record.onProgress = [&] {
        if (!refused.empty()) return;
        refused.push_back(downloader->RunTransfer() ? "ran" : "refused");
        refused.push_back(downloader->DownloadToFile(Local("second.bin"), base + "/files/second.bin")
                              ? "ran"
                              : "refused");
        refused.push_back(std::to_string(downloader->RemoteFileIsNewer(Local("first.bin"), "x")));
    };
    ASSERT_TRUE(downloader->DownloadToFile(Local("first.bin"), base + "/slow/first.bin"));
    // All three are turned away while the first transfer runs: two with false, and the newer check
    // with -1.
    EXPECT_EQ(refused, (std::vector<std::string>{"refused", "refused", "-1"}));
    EXPECT_EQ(ReadFileBytes(Local("first.bin")), body);
    EXPECT_FALSE(fs::exists(Local("second.bin")));
    EXPECT_TRUE(record.messages.empty());
    // The refused second download did not replace the remembered target, and after the transfer
    // the downloader is no longer busy.
    EXPECT_EQ(downloader->DownloadFile(), Local("first.bin"));
    EXPECT_FALSE(downloader->Busy());
    // Afterwards the window's double click runs the transfer again.
    record.onProgress = nullptr;
    EXPECT_TRUE(downloader->RunTransfer());
}

TEST_F(UpdateDownloadTest, TheUpdaterComesFromItsOwnAddressWhenOneIsSet) {
    fs::create_directories(Served("eigen"));
    WriteFileBytes(Served("eigen/brinvokEn"), "own");
    store->PutSetting("BrinvokDownloadURL", base + "/files/eigen/");
    auto downloader = Downloader();
    // With true, the updater comes from BrinvokDownloadURL, here the eigen folder, and not from
    // the 64 folder.
    downloader->RefreshUpdater(true);
    EXPECT_EQ(ReadFileBytes(dir.folder() + "program/brinvokEn"), "own");
}

TEST_F(UpdateDownloadTest, AMissingUpdaterIsSaidInTheLog) {
    auto downloader = Downloader();
    // No updater in the program folder and no address set: nothing is opened or launched, only the
    // log line is written.
    downloader->StartUpdater();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(launched.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "FEIL: Finner ikke oppdateringsprogrammet " + dir.folder() +
                              "program/brinvokEn");
    EXPECT_EQ(terminations, 1);
}

TEST_F(UpdateDownloadTest, FetchFromUpdateFolderComparesSizesThenTimes) {
    WriteFileBytes(Served("64/tekst.txl"), "1234");
    // Served "1234" is four bytes, like the local "abcd", and an hour older than second 0, so
    // neither its size nor its time calls for a fetch.
    SetModificationTime(Served("64/tekst.txl"), AtSecond(0) - 3600);
    // Equal size, not newer: kept, unless the second argument is "-f".
    WriteFileBytes(Local("tekst.txl"), "abcd");
    Downloader()->FetchFromUpdateFolder(Local("tekst.txl"), false, false);
    EXPECT_EQ(ReadFileBytes(Local("tekst.txl")), "abcd");
    // Across the three calls, only this one, with the last flag true, leaves an open. Only the
    // third, with the middle flag true, counts a termination.
    Downloader({"tavlesrv", "x", "-f"})->FetchFromUpdateFolder(Local("tekst.txl"), false, true);
    EXPECT_EQ(ReadFileBytes(Local("tekst.txl")), "1234");
    EXPECT_EQ(opened, std::vector<std::string>{Local("tekst.txl")});
    // Another size: fetched.
    WriteFileBytes(Local("tekst.txl"), "ab");
    Downloader()->FetchFromUpdateFolder(Local("tekst.txl"), true, false);
    EXPECT_EQ(ReadFileBytes(Local("tekst.txl")), "1234");
    EXPECT_EQ(terminations, 1);
}

TEST_F(UpdateDownloadTest, FetchFromUpdateFolderWithoutTheServerSaysSoAndStillEnds) {
    UpdateContext context;
    context.settings = store.get();
    // Nothing listens on port 1, so the fetch must fail.
    context.updateRootUrl = "http://127.0.0.1:1/";
    std::vector<std::string> messages;
    context.showMessage = [&](const std::string& text) { messages.push_back(text); };
    context.terminate = [this] { ++terminations; };
    UpdateDownloader downloader(std::move(context));
    downloader.FetchFromUpdateFolder(Local("a.txl"), true, false);
    // The message names the root URL with 64/ and the file name, then " to " and the local path.
    // It goes through showMessage, because this context has no view factory.
    EXPECT_EQ(messages, std::vector<std::string>{"Error downloading: http://127.0.0.1:1/64/a.txl to " +
                                                 Local("a.txl")});
    EXPECT_EQ(terminations, 1);
}

}  // namespace
}  // namespace tavlesrv::test
