#include "ui/net/TIPTestForm.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "base/UniqueFd.h"

using tavlesrv::TIPTestForm;
using tavlesrv::UniqueFd;

namespace {

// A loopback port of the kernel's choice, listening or (closed again) refusing.
int LoopbackPort(UniqueFd& fd, bool listening) {
    fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    if (listening)
        ::listen(fd.get(), 4);
    else
        fd.reset();
    return ntohs(address.sin_port);
}

}  // namespace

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
    UniqueFd fd;
    const int port = LoopbackPort(fd, true);
    TIPTestForm form;
    QCOMPARE(form.Probe("127.0.0.1", port, true), 0);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.Label1()->text(), QString("Sjekker 127.0.0.1:%1 ....").arg(port));
    QVERIFY(!QApplication::overrideCursor());
}

void TIPTestFormTest::aReportedFailureStaysUntilOk() {
    UniqueFd fd;
    const int port = LoopbackPort(fd, false);
    TIPTestForm form;
    QCOMPARE(form.Probe("127.0.0.1", port, false), -1);
    QVERIFY(!form.isVisible());

    QCOMPARE(form.Probe("127.0.0.1", port, true), -1);
    QVERIFY(form.isVisible());
    QVERIFY(form.OkKnapp()->isVisible());
    QCOMPARE(form.PanelColor(), QColor(240, 160, 160));
    QCOMPARE(form.Label1()->text(), QString("Kan ikkje kople til: 127.0.0.1:%1").arg(port));
    QVERIFY(!QApplication::overrideCursor());
    form.OkKnapp()->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.PanelColor(), QColor(192, 192, 240));

    QCOMPARE(form.Probe("no-such-host.invalid", 110, true), -1);
    QCOMPARE(form.Label1()->text(), QString("Kan ikkje kople til: no-such-host.invalid:110"));
}

QTEST_MAIN(TIPTestFormTest)
#include "TIPTestFormTest.moc"
