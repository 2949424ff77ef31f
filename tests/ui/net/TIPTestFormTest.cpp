/*
 * Checks the connection-probe window: first its initial size, texts and colour, then Probe against
 * a listening loopback port, a loopback port whose probe fails, and an unresolvable host. Probe
 * returns 0 or -1. Its last argument decides whether a failure keeps the window open with an OK
 * button and a warning colour.
 */
#include "ui/net/TIPTestForm.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "tests/support/LoopbackPort.h"

using tavlesrv::TIPTestForm;
using tavlesrv::test::LoopbackPort;

class TIPTestFormTest : public QObject {
    Q_OBJECT

private slots:
    void designState();
    void aListeningServerClosesTheWindow();
    void aReportedFailureStaysUntilOk();
};

void TIPTestFormTest::designState() {
    TIPTestForm form;
    QCOMPARE(form.size(), QSize(435, 53));
    QCOMPARE(form.Label1()->text(), QString("Sjekker ipadresse, vent ....."));
    QCOMPARE(form.OkKnapp()->text(), QString("O&k"));
    QCOMPARE(form.PanelColor(), QColor(192, 192, 240));
}

void TIPTestFormTest::aListeningServerClosesTheWindow() {
    const LoopbackPort listening(4);
    const int port = listening.port;
    TIPTestForm form;
    QCOMPARE(form.Probe("127.0.0.1", port, true), 0);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.Label1()->text(), QString("Sjekker 127.0.0.1:%1 ....").arg(port));
    QVERIFY(!QApplication::overrideCursor());
}

void TIPTestFormTest::aReportedFailureStaysUntilOk() {
    // The temporary LoopbackPort is gone after this line; only its port number is kept for the
    // failing probes.
    const int port = LoopbackPort(-1).port;
    TIPTestForm form;
    QCOMPARE(form.Probe("127.0.0.1", port, false), -1);
    QVERIFY(!form.isVisible());

    QCOMPARE(form.Probe("127.0.0.1", port, true), -1);
    QVERIFY(form.isVisible());
    QVERIFY(form.OkKnapp()->isVisible());
    QCOMPARE(form.PanelColor(), QColor(240, 160, 160));
    QCOMPARE(form.Label1()->text(), QString("Kan ikkje kople til: 127.0.0.1:%1").arg(port));
    QVERIFY(!QApplication::overrideCursor());
    // Clicking OK hides the window and restores the design colour.
    form.OkKnapp()->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.PanelColor(), QColor(192, 192, 240));

    QCOMPARE(form.Probe("no-such-host.invalid", 110, true), -1);
    QCOMPARE(form.Label1()->text(), QString("Kan ikkje kople til: no-such-host.invalid:110"));
}

QTEST_MAIN(TIPTestFormTest)
#include "TIPTestFormTest.moc"
