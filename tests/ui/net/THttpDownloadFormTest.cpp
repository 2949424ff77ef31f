/*
 * Exercises the HTTP download window as the view of an update downloader that fetches from a
 * Python HTTP server on loopback. Each test gets a fresh bench and server from init and builds a
 * downloader whose root URL is the server's files folder. The downloader is handed a Borrowed
 * adapter that forwards every view call to the window. The tests then check labels, progress,
 * visibility, the cursor and the bench's message list after a full download, one through
 * /nolength/, one cancelled by a click, and one 404.
 */
#include "ui/net/THttpDownloadForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "tests/net/ServerProcess.h"
#include "tests/ui/DialogTestBench.h"

using tavlesrv::THttpDownloadForm;
using tavlesrv::UpdateContext;
using tavlesrv::UpdateDownloader;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::ServerProcess;
using tavlesrv::test::WriteFileBytes;
namespace fs = std::filesystem;

class THttpDownloadFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        bench = std::make_unique<DialogTestBench>();
        fs::create_directories(bench->dir.path() / "web/files");
        server = std::make_unique<ServerProcess>(std::vector<std::string>{
            "/usr/bin/python3", std::string(TAVLESRV_SOURCE_DIR) + "/tests/net/http_server.py",
            bench->dir.folder() + "web"});
        // The base URL has no trailing slash; each test appends its route.
        base = "http://127.0.0.1:" + std::to_string(server->port());
    }
    void cleanup() {
        // The server is stopped before the bench, whose directory it serves, is destroyed.
        server.reset();
        bench.reset();
    }

    void showsTheFileAndTheShareDone();
    void withoutALengthThePercentageStaysAtZero();
    void theClosePictureAbortsTheTransfer();
    void failuresAreShownInAMessageBox();

private:
    // A downloader whose window is the test's own, kept by the test.
    std::unique_ptr<UpdateDownloader> Downloader(THttpDownloadForm& window) {
        UpdateContext context;
        context.settings = bench->store;
        context.updateRootUrl = base + "/files/";
        auto downloader = std::make_unique<UpdateDownloader>(std::move(context));
        // The window only receives a raw pointer; the returned owner must stay alive while the
        // window uses it.
        window.SetDownloader(downloader.get());
        return downloader;
    }
    // Borrows the window for the downloader's transfers without handing it over.
    struct Borrowed : tavlesrv::DownloadView {
        explicit Borrowed(THttpDownloadForm& w) : window(w) {}
        void BeginTransfer(const std::string& u, const std::string& f) override { window.BeginTransfer(u, f); }
        void SetExpectedSize(std::int64_t s) override { window.SetExpectedSize(s); }
        // Counts each progress step and records the percent label as it stood before that step,
        // then passes on the window's own answer.
        bool Progress(std::int64_t d) override {
            ++progressCalls;
            percents << window.LPercent()->text();
            return window.Progress(d);
        }
        void TransferDone(std::int64_t b) override { window.TransferDone(b); }
        void EndTransfer() override { window.EndTransfer(); }
        void ShowMessage(const std::string& t) override { window.ShowMessage(t); }
        // Held by reference: the downloader owns this adapter through SetView, while the test
        // keeps the window.
        THttpDownloadForm& window;
        int progressCalls = 0;
        QStringList percents;
    };

    std::unique_ptr<DialogTestBench> bench;
    std::unique_ptr<ServerProcess> server;
    std::string base;
};

void THttpDownloadFormTest::showsTheFileAndTheShareDone() {
    WriteFileBytes(bench->dir.path() / "web/files/a.bin", std::string(400000, 'a'));
    THttpDownloadForm window(bench->Context());
    QCOMPARE(window.windowTitle(), QString("Laster ned ....."));
    QCOMPARE(window.HeaderText(), QString("Laster ned . . . "));
    QCOMPARE(window.LPercent()->text(), QString("0%"));
    auto downloader = Downloader(window);
    // SetView takes ownership of the adapter, so view is only usable while the downloader lives.
    auto* view = new Borrowed(window);
    downloader->SetView(std::unique_ptr<tavlesrv::DownloadView>(view));
    const std::string target = bench->dir.folder() + "a.bin";
    QVERIFY(downloader->DownloadToFile(target, base + "/files/a.bin"));
    // A successful download changes the title, puts the target path in the file label and fills
    // the bar to the file's 400000 bytes. The window is left hidden with the cursor restored.
    QCOMPARE(window.windowTitle(), QString("Brinvok 11.80/64 (3450)"));
    QCOMPARE(window.LFileName()->text(), QString::fromStdString(target));
    QCOMPARE(window.LPercent()->text(), QString("100%"));
    QCOMPARE(window.ProgressBar1()->maximum(), 400000);
    QCOMPARE(window.ProgressBar1()->value(), 400000);
    QVERIFY(!window.isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(bench->messages.isEmpty());
}

void THttpDownloadFormTest::withoutALengthThePercentageStaysAtZero() {
    WriteFileBytes(bench->dir.path() / "web/files/b.bin", std::string(300000, 'b'));
    THttpDownloadForm window(bench->Context());
    auto downloader = Downloader(window);
    auto* view = new Borrowed(window);
    downloader->SetView(std::unique_ptr<tavlesrv::DownloadView>(view));
    QVERIFY(downloader->DownloadToFile(bench->dir.folder() + "b.bin", base + "/nolength/b.bin"));
    // Through /nolength/ the percentage label never leaves 0%, even though the bar advances.
    QCOMPARE(window.LPercent()->text(), QString("0%"));
    QVERIFY(window.ProgressBar1()->value() > 0);
}

void THttpDownloadFormTest::theClosePictureAbortsTheTransfer() {
    WriteFileBytes(bench->dir.path() / "web/files/slow.bin", std::string(200 * 1024, 's'));
    const std::string target = bench->dir.folder() + "slow.bin";
    // These existing contents must survive a cancelled download.
    WriteFileBytes(target, "keep");
    THttpDownloadForm window(bench->Context());
    auto downloader = Downloader(window);
    downloader->SetView(std::unique_ptr<tavlesrv::DownloadView>(new Borrowed(window)));
    // Clicked from the window's own messages while the transfer runs.
    QTimer::singleShot(300, &window, [&window] {
        QTest::mouseClick(window.CloseImage(), Qt::LeftButton, {}, QPoint(5, 5));
    });
    QVERIFY(!downloader->DownloadToFile(target, base + "/slow/slow.bin"));
    QVERIFY(window.Cancelled());
    QCOMPARE(ReadFileBytes(target), std::string("keep"));
    // No partial file is left next to the target after cancelling.
    QVERIFY(!fs::exists(target + ".part"));
    QCOMPARE(bench->messages, QStringList{QString::fromStdString("Error downloading: " + base +
                                                                 "/slow/slow.bin")});
    QVERIFY(!QApplication::overrideCursor());
}

void THttpDownloadFormTest::failuresAreShownInAMessageBox() {
    THttpDownloadForm window(bench->Context());
    auto downloader = Downloader(window);
    downloader->SetView(std::unique_ptr<tavlesrv::DownloadView>(new Borrowed(window)));
    // A 404 makes DownloadToFile return false and shows one message naming the URL.
    QVERIFY(!downloader->DownloadToFile(bench->dir.folder() + "x.bin", base + "/404/x.bin"));
    QCOMPARE(bench->messages,
             QStringList{QString::fromStdString("Error downloading: " + base + "/404/x.bin")});
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(THttpDownloadFormTest)
#include "THttpDownloadFormTest.moc"
