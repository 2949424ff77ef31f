/*
 * Tests the SQL connection status form. One test checks the starting label text, and checks that
 * ShowStatus with true sets the busy state and an override cursor while false removes the cursor
 * and keeps the text. The other test points the server setting at a loopback port and passes in a
 * CentralContext whose log and exit hooks write into local vectors. The modal yes/no question is
 * answered "no", and the test checks that the form stays open and that the failure and closing
 * lines reach the log.
 */
#include "ui/net/TSQLform.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"

using tavlesrv::CentralContext;
using tavlesrv::TSQLform;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::WhenModalShown;

class TSQLformTest : public QObject {
    Q_OBJECT

private slots:
    void designState();
    void anUnreachableServerAsksWhetherToEnd();
};

void TSQLformTest::designState() {
    DialogTestBench bench;
    TSQLform form(bench.Context());
    QCOMPARE(form.MessageLabel()->text(), QString("Koplar til Solbrekk, vent litt ....."));
    QVERIFY(form.MessageLabel()->wordWrap());
    // The second argument sets the busy state: true here must install an application override
    // cursor, and the false call below must remove it again.
    form.ShowStatus("Downloading your settings ....", true);
    QVERIFY(form.Busy());
    QVERIFY(QApplication::overrideCursor());
    form.ShowStatus("The settings have been downloaded.", false);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(form.MessageLabel()->text(), QString("The settings have been downloaded."));
}

void TSQLformTest::anUnreachableServerAsksWhetherToEnd() {
    DialogTestBench bench;
    // Port 1 on the loopback address; the test relies on the connection failing, so that the
    // question path runs.
    bench.store->PutSetting("SQLUNIT_server", "127.0.0.1:1");
    bench.store->PutSetting("Firma_Navn", "Firma AS");
    CentralContext central;
    std::vector<std::string> log;
    central.log = [&log](std::string_view line) { log.emplace_back(line); };
    std::vector<int> exits;
    // Exit codes are recorded instead of ending the process, so an empty vector afterwards shows
    // that answering "no" did not request an exit.
    central.exitProgram = [&exits](int code) { exits.push_back(code); };
    TSQLform form(bench.Context(), std::move(central));
    bool asked = false;
    // Runs when the modal window with this object name appears. If the "no" button is missing it
    // falls back to close(), so the modal loop still returns and the test cannot hang.
    WhenModalShown("JaNeiForm", [&asked](QWidget* question) {
        asked = true;
        if (auto* no = question->findChild<QAbstractButton*>("NeiKnapp"))
            no->click();
        else
            question->close();
    });
    QVERIFY(!form.DownloadSettings());
    QVERIFY(asked);
    QVERIFY(exits.empty());
    QVERIFY(form.isVisible());
    QCOMPARE(form.MessageLabel()->text(), QString("Unable to connect to database server."));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(std::find(log.begin(), log.end(), "SQLUNIT: FEIL, KAN IKKE KOBLE TIL DATABASE") !=
            log.end());
    // Closing the form must produce the last log line, the one saying the database is being
    // closed.
    form.close();
    QCOMPARE(log.back(), std::string("SQLUNIT: lukkar databasen"));
}

QTEST_MAIN(TSQLformTest)
#include "TSQLformTest.moc"
