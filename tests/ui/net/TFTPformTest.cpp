/*
 * Drives the FTP transfer window against a local test server started from a Python script, with
 * its settings in the bench's store. One test writes a complete FTP profile and downloads a file,
 * then checks the labels, the progress bar, the state text and the first log line. The other
 * starts with no profile and checks that the settings-dialog callback is asked for one.
 */
#include "ui/net/TFTPform.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <filesystem>

#include "net/ServerProfile.h"
#include "tests/net/ServerProcess.h"
#include "tests/ui/DialogTestBench.h"

using tavlesrv::ServerProfile;
using tavlesrv::TFTPform;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::ServerProcess;
using tavlesrv::test::WriteFileBytes;
namespace fs = std::filesystem;

class TFTPformTest : public QObject {
    Q_OBJECT

private slots:
    void aTransferShowsItsFileBytesAndState();
    void anEmptyProfileOpensTheProfileDialog();
};

void TFTPformTest::aTransferShowsItsFileBytesAndState() {
    DialogTestBench bench;
    fs::create_directories(bench.dir.path() / "root/readonly");
    ServerProcess server({"/usr/bin/python3",
                          std::string(TAVLESRV_SOURCE_DIR) + "/tests/net/ftp_server.py",
                          bench.dir.folder() + "root"});
    ServerProfile profile;
    profile.server = "127.0.0.1";
    profile.username = "tester";
    profile.password = "hemmeleg";
    // The port is whatever the server process reports, stored as text like the other profile
    // fields.
    profile.port = std::to_string(server.port());
    tavlesrv::WriteServerProfile(*bench.store, "FTP", profile);
    WriteFileBytes(bench.dir.path() / "root/prisliste.txt", std::string(123456, 'p'));

    std::vector<std::string> log;
    TFTPform::Options options;
    options.log = [&log](std::string_view line) { log.emplace_back(line); };
    TFTPform form(bench.Context(), std::move(options));
    QCOMPARE(form.StatePanel()->text(), QString("Klar"));
    const std::string local = bench.dir.folder() + "prisliste.txt";
    // Only a local path is given: the remote name shown afterwards is its file name,
    // prisliste.txt, and 0 means success. The bytes label and the progress maximum then both show
    // the 123456-byte size.
    QCOMPARE(form.HentFil(local), 0);
    QCOMPARE(ReadFileBytes(local).size(), std::size_t{123456});
    QCOMPARE(form.FtpFil()->text(), QString("prisliste.txt"));
    QCOMPARE(form.BytesPanel()->text(), QString("123456"));
    QCOMPARE(form.ProgressBar1()->maximum(), 123456);
    // After the transfer the state text differs from its starting value, the title holds the
    // server address and the window is hidden.
    QCOMPARE(form.StatePanel()->text(), QString("Frakoblet"));
    QCOMPARE(form.windowTitle(), QString("127.0.0.1"));
    QVERIFY(!form.isVisible());
    QCOMPARE(log.front(), "FTP: Starter ny sesjon for nedlasting av prisliste.txt til " +
                              bench.dir.folder());
}

void TFTPformTest::anEmptyProfileOpensTheProfileDialog() {
    DialogTestBench bench;
    WriteFileBytes(bench.dir.path() / "x.txt", "x");
    QStringList dialogs;
    TFTPform::Options options;
    options.log = [](std::string_view) {};
    // Nothing may leave this machine: the dialog points the default profile at a closed
    // local port.
    options.showServerSettings = [&](const std::string& caption, const std::string& kind) {
        // Each request is recorded as caption|kind so the test can check it was asked exactly
        // once, for FTP.
        dialogs << QString::fromStdString(caption + "|" + kind);
        bench.store->WriteString("SERVER-SETTING-FTP", "server", "127.0.0.1");
        bench.store->WriteString("SERVER-SETTING-FTP", "port", "1");
    };
    TFTPform form(bench.Context(), std::move(options));
    // With only server and port in the store the send returns 502, and the form has written a
    // default profile name to the store.
    QCOMPARE(form.SendFil(bench.dir.folder() + "x.txt"), 502);
    QCOMPARE(dialogs, QStringList{"Oppsett FTP-server|FTP"});
    QCOMPARE(bench.store->ReadString("SERVER-SETTING-FTP", "name", ""),
             std::string("Solbrekk FTP-server"));
}

QTEST_MAIN(TFTPformTest)
#include "TFTPformTest.moc"
