/*
 * Checks QtScreenInfo against Qt's own screen list. The monitor count must match, the first
 * monitor must be the primary screen's geometry, and the work area must equal the primary screen's
 * available geometry.
 */
#include "ui/frame/QtScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using tavlesrv::QtScreenInfo;
using tavlesrv::ScreenRect;

class QtScreenInfoTest : public QObject {
    Q_OBJECT

private slots:
    void primaryScreenComesFirst();
};

void QtScreenInfoTest::primaryScreenComesFirst() {
    const QtScreenInfo screens;
    const std::vector<ScreenRect> monitors = screens.Monitors();
    // One monitor entry for each screen Qt reports.
    QCOMPARE(monitors.size(), std::size_t(QGuiApplication::screens().size()));
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(QRect(monitors.front().left, monitors.front().top, monitors.front().width,
                   monitors.front().height),
             primary);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const ScreenRect work = screens.PrimaryWorkArea();
    QCOMPARE(QRect(work.left, work.top, work.width, work.height), available);
}

QTEST_MAIN(QtScreenInfoTest)
#include "QtScreenInfoTest.moc"
