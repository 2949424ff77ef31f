/*
 * Checks that an end signal sent to the whole process reaches EndSignalNotifier's callback exactly
 * once, on the notifier's own thread. It does this for SIGTERM, SIGINT and SIGHUP. main blocks the
 * three signals before QCoreApplication and the test runner start any thread, and every later
 * thread inherits that mask, so only the notifier can take the signal.
 */
#include "ui/frame/EndSignalNotifier.h"

#include <pthread.h>

#include <QtTest>
#include <csignal>

using tavlesrv::EndSignalNotifier;

class EndSignalNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void signalArrivesOnTheOwnThread_data();
    void signalArrivesOnTheOwnThread();

public:
    explicit EndSignalNotifierTest(const sigset_t& endSignals) : m_endSignals(endSignals) {}

private:
    sigset_t m_endSignals;
};

void EndSignalNotifierTest::signalArrivesOnTheOwnThread_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void EndSignalNotifierTest::signalArrivesOnTheOwnThread() {
    QFETCH(int, signal);

    QList<int> received;
    QThread* receivedOn = nullptr;
    EndSignalNotifier notifier(m_endSignals, [&](int number) {
        received << number;
        receivedOn = QThread::currentThread();
    });
    QVERIFY(notifier.IsValid());
    // kill targets the process. Because every thread blocks the signal, it stays pending until the
    // notifier takes it.
    QCOMPARE(kill(getpid(), signal), 0);
    // QTRY_COMPARE keeps the event loop running until the list holds exactly this one signal or
    // its timeout passes.
    QTRY_COMPARE(received, QList<int>{signal});
    // The callback ran on the thread the notifier reports, not on whichever thread the kernel
    // chose.
    QCOMPARE(receivedOn, notifier.thread());
}

// The signals are blocked before any thread starts (the test library's watchdog is one), as
// the program blocks them, so a signal sent to the process waits for the notifier.
int main(int argc, char* argv[]) {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    // If the mask cannot be set, the process exits with 1 and no test runs.
    if (pthread_sigmask(SIG_BLOCK, &endSignals, nullptr) != 0) return 1;
    QCoreApplication application(argc, argv);
    EndSignalNotifierTest test(endSignals);
    return QTest::qExec(&test, argc, argv);
}
#include "EndSignalNotifierTest.moc"
