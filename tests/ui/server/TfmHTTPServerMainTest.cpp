/*
 * Tests the server's main window under Qt Test. MakeWindow builds the window and then wires a
 * ServerLogger, ServerState, Listener and ListenerActivation around it, using the bench's settings
 * store and a process log in a temporary folder. The tests drive the window through clicks,
 * settings and direct ViewLine/DrainViewLines calls. They then check the log view, the START/STOP
 * buttons, the stored enabled setting, the listener's state and the questions and messages shown.
 * Server threads call into the window through the logger, so cleanup destroys the server objects
 * before the window. Close questions go to a recording stub unless m_realQuestion is set first.
 */
#include "ui/server/TfmHTTPServerMain.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "base/LogHook.h"
#include "server/Listener.h"
#include "server/ListenerActivation.h"
#include "server/ServerLog.h"
#include "server/ServerState.h"
#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "tests/ui/QrDecode.h"
#include "ui/frame/TJaNeiForm.h"

using tavlesrv::DialogContext;
using tavlesrv::TfmHTTPServerMain;
using tavlesrv::test::DialogTestBench;

namespace {

// Lines a successful start writes, each seen after its stamp. init sets only the IP, so the
// binding is to port 0 and the system picks the port.
const QStringList kStartLines = {" (0) Legg til binding til IP-adresse 127.0.0.1, port 0",
                                 " (0) Startar dokumenttenaren...",
                                 " (0) Zodizudaravaren er klar til forespurnader."};
// START while the listener runs is a restart: the stop lines come first, then the start lines
// again.
const QStringList kRestartLines =
    QStringList{" (0) Stoggar dokumenttenaren", " (0) Zodizudaravaren er ikkje lengre aktiv."} +
    kStartLines;
// Written when STOP ends a running listener. STOP while already stopped writes nothing, as the
// startAndStop rows show.
const QString kStoppedLine = " (0) Zodizudaravaren er ikkje aktiv (STOGGA).";

// "dd.mm.yyyy HH:MM:SS" and one blank before every line the server writes.
constexpr int kStampLength = 20;

// A listening socket on a free loopback port, so that binding that port fails.
class PortBlocker {
public:
    // Binding with a zero sin_port lets the system choose a free loopback port. getsockname then
    // reads the chosen port back.
    PortBlocker() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 1);
        // getsockname takes the buffer length in and writes the used length back.
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        // The port comes back in network byte order.
        m_port = ntohs(address.sin_port);
    }
    // Closing the socket frees the port again. A PortBlocker in its own block therefore yields a
    // port that was free a moment ago.
    ~PortBlocker() { ::close(m_fd); }
    // Reads the port chosen in the constructor.
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

// Opens a connection to the port and closes it again; false when nobody listens.
bool ConnectAndClose(int port) {
    // A new socket for each call, always closed before returning.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The connect is refused when nothing listens on the loopback port, and the result is then
    // false.
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it. A slot ending
// in _data supplies the rows for the slot of the same name.
class TfmHTTPServerMainTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutAndCaptions();
    void viewLineFormat_data();
    void viewLineFormat();
    void showActivates_data();
    void showActivates();
    void startAndStop_data();
    void startAndStop();
    void failedStartShowsTheErrorAndKeepsTheButtons_data();
    void failedStartShowsTheErrorAndKeepsTheButtons();
    void connectionLinesReachTheView();
    void clearEmptiesOnlyTheView_data();
    void clearEmptiesOnlyTheView();
    void linesFromManyThreadsKeepTheirOrder();
    void viewKeepsTheNewestLines();
    void aFloodOfLongLinesKeepsTheByteBounds();
    void linesWaitWhileNobodyCanSeeThem();
    void aHeadlessWindowLeavesTheViewEmpty();
    void errorsAndCursorReachTheWindowThread();
    void closeQuestion_data();
    void closeQuestion();
    void closeAsksTheRealQuestion();
    void addressCodeFollowsTheListener();

private:
    // Builds the window and its server objects but does not show the window.
    TfmHTTPServerMain& MakeWindow();
    // Builds the window, shows it and waits until it is exposed.
    TfmHTTPServerMain& ShowWindow();
    // The view's lines without their stamps.
    QStringList ViewTexts() const;
    // Each line of LogMemo, stamps included.
    QStringList ViewLines() const;
    // Clicks the named QToolButton and fails the test when the window has none by that name.
    void Click(const char* button);
    // START is checked while the listener is meant to run, and STOP is checked otherwise.
    void ExpectButtons(bool active);

    // Settings store, temporary folder, shown messages and DialogContext for the window.
    std::unique_ptr<DialogTestBench> m_bench;
    // The process log. init installs it and cleanup uninstalls it before freeing it.
    std::unique_ptr<tavlesrv::Log> m_log;
    // m_window, m_logger, m_state, m_listener and m_activation are made by MakeWindow and freed in
    // reverse dependency order by cleanup.
    std::unique_ptr<TfmHTTPServerMain> m_window;
    std::unique_ptr<tavlesrv::ServerLogger> m_logger;
    std::unique_ptr<tavlesrv::ServerState> m_state;
    std::unique_ptr<tavlesrv::Listener> m_listener;
    std::unique_ptr<tavlesrv::ListenerActivation> m_activation;
    // The close questions asked: text and default; the answer given.
    QStringList m_questions;
    // One entry for each question asked, in step with m_questions.
    QList<bool> m_questionDefaults;
    // The answer the stub gives. Tests set it after ShowWindow, because the stub reads it only
    // when the window asks.
    bool m_answer = true;
    // When set before MakeWindow, askYesNo stays unset and the window asks with its own dialog.
    bool m_realQuestion = false;
};

// QtTest reuses one test object for all slots, so each test starts from a fresh bench and a fresh
// log here.
void TfmHTTPServerMainTest::init() {
    m_bench = std::make_unique<DialogTestBench>();
    // Only the IP is set. Port, TLS and the enabled flag keep their defaults unless a test sets
    // them.
    m_bench->store->PutSetting("Doc_HTTP_Server_IP", "127.0.0.1");
    tavlesrv::Log::Options options;
    options.flushInterval = std::chrono::milliseconds(0);
    // Log files land in the test's temporary folder, where clearEmptiesOnlyTheView reads them
    // back.
    options.logFolder = [this] { return m_bench->dir.folder(); };
    m_log = std::make_unique<tavlesrv::Log>(options);
    // ProcessLogSink in MakeWindow writes to this log. cleanup sets it back to nullptr before
    // m_log is freed.
    tavlesrv::SetProcessLog(m_log.get());
    // The question record and the answer are reset for each test.
    m_questions.clear();
    m_questionDefaults.clear();
    m_answer = true;
    m_realQuestion = false;
}

// The server goes first: its threads call into the window.
void TfmHTTPServerMainTest::cleanup() {
    // The activation goes before the listener, logger, state and store it refers to.
    m_activation.reset();
    m_listener.reset();
    m_state.reset();
    m_logger.reset();
    m_window.reset();
    // The process log is uninstalled before it is freed.
    tavlesrv::SetProcessLog(nullptr);
    m_log.reset();
    m_bench.reset();
}

TfmHTTPServerMain& TfmHTTPServerMainTest::MakeWindow() {
    TfmHTTPServerMain::Options options;
    // Runs only when the window starts the listener, on show or on START. By then m_activation
    // exists, although it is made later in this method.
    options.activate = [this] { return m_activation->StartListener(); };
    if (!m_realQuestion)
        options.askYesNo = [this](const QString& question, bool defaultYes) {
            m_questions << question;
            m_questionDefaults << defaultYes;
            return m_answer;
        };
    // The window is made first, because the logger keeps a reference to it.
    m_window = std::make_unique<TfmHTTPServerMain>(m_bench->Context(), std::move(options));
    m_logger = std::make_unique<tavlesrv::ServerLogger>(*m_window,
                                                        tavlesrv::ProcessLogSink());
    m_state = std::make_unique<tavlesrv::ServerState>();
    // The request handler gives a default response to every request, since only connections and
    // their log lines matter here.
    m_listener = std::make_unique<tavlesrv::Listener>(
        *m_logger, *m_state, [](const tavlesrv::HttpRequest&) { return tavlesrv::HttpResponse(); });
    tavlesrv::TlsSettings tls;
    // No file is written at this path, so a TLS start fails and names mycert.pem.
    tls.certificateFile = m_bench->dir.folder() + "mycert.pem";
    m_activation = std::make_unique<tavlesrv::ListenerActivation>(*m_listener, *m_logger, *m_state,
                                                                  *m_bench->store, *m_log, tls);
    return *m_window;
}

TfmHTTPServerMain& TfmHTTPServerMainTest::ShowWindow() {
    TfmHTTPServerMain& window = MakeWindow();
    window.show();
    // QVERIFY returns from the function it is in on failure. Wrapping it in a lambda lets this
    // non-void method use it.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(&window)); }();
    return window;
}

QStringList TfmHTTPServerMainTest::ViewLines() const {
    const QString text = m_window->findChild<QPlainTextEdit*>("LogMemo")->toPlainText();
    // Splitting an empty text would give one empty line, so an empty view yields an empty list.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

QStringList TfmHTTPServerMainTest::ViewTexts() const {
    QStringList texts;
    // Cutting the 20-character stamp leaves the text in the form " (number) text".
    for (const QString& line : ViewLines()) texts << line.mid(kStampLength);
    return texts;
}

void TfmHTTPServerMainTest::Click(const char* button) {
    auto* target = m_window->findChild<QToolButton*>(button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
}

void TfmHTTPServerMainTest::ExpectButtons(bool active) {
    // ExpectButtons checks the two buttons as a pair, one checked and the other not.
    QCOMPARE(m_window->findChild<QToolButton*>("StartKnapp")->isChecked(), active);
    QCOMPARE(m_window->findChild<QToolButton*>("SToppKnapp")->isChecked(), !active);
}

void TfmHTTPServerMainTest::layoutAndCaptions() {
    TfmHTTPServerMain& window = MakeWindow();
    // The object name is also the prefix of the saved window position, as in
    // fmHTTPServerMain_LEFT.
    QCOMPARE(window.objectName(), QString("fmHTTPServerMain"));
    QVERIFY(window.windowTitle().startsWith("Kvernstad Zodizudaravar 1.02"));
    const QString title = window.findChild<QLabel*>("HeaderLabel")->text();
    QVERIFY2(title.startsWith("Solbrekk Zodizudaravar"), qPrintable(title));
    QVERIFY2(title.endsWith("Versjon 11.80 - 3450  06.04.2026"), qPrintable(title));

    auto* memo = window.findChild<QPlainTextEdit*>("LogMemo");
    QVERIFY(memo);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->font().family(), QString("Segoe UI Light"));
    QCOMPARE(memo->font().pixelSize(), 13);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->contextMenuPolicy(), Qt::CustomContextMenu);

    // Each button's object name, caption and fixed size.
    const QList<QPair<const char*, QString>> buttons = {
        {"StartKnapp", "START"}, {"SToppKnapp", "STOP"}, {"SpeedButton1", "SLETT LOGG"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = window.findChild<QToolButton*>(name);
        QVERIFY2(button, name);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->size(), QSize(151, 41));
    }
    auto* menu = window.findChild<QMenu*>("PopupMenu1");
    QVERIFY(menu);
    auto* item = window.findChild<QAction*>("Slettloggvindu1");
    QVERIFY(item);
    QCOMPARE(item->text(), QString("Slett loggvindu"));
    // The clear action has to be inside the context menu, not merely a child of the window.
    QVERIFY(menu->actions().contains(item));
}

void TfmHTTPServerMainTest::viewLineFormat_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The number is printed as given, sign included. An empty text leaves the line ending in the
    // blank after the parenthesis.
    QTest::newRow("status") << 0 << "Status: klar"
                            << "06.04.2026 09:05:07  (0) Status: klar";
    QTest::newRow("request") << 42 << QString::fromUtf8("Inngåande tilkopling")
                             << QString::fromUtf8("06.04.2026 09:05:07  (42) Inngåande tilkopling");
    QTest::newRow("negative") << -3 << "x"
                              << "06.04.2026 09:05:07  (-3) x";
    QTest::newRow("empty text") << 7 << ""
                                << "06.04.2026 09:05:07  (7) ";
}

void TfmHTTPServerMainTest::viewLineFormat() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    TfmHTTPServerMain& window = ShowWindow();
    // A logger with a fixed clock, so the whole line, stamp included, can be compared.
    tavlesrv::ServerLogger logger(window, tavlesrv::ProcessLogSink(),
                                  [] { return tavlesrv::DateTime{2026, 4, 6, 9, 5, 7}; });
    logger.ServerLog(number, text.toStdString());
    // The line reaches the view through the window's queue, so the check polls until it appears.
    QTRY_COMPARE(ViewLines(), QStringList{expected});

    // The real clock's stamp has the same form.
    m_logger->ServerLog(number, text.toStdString());
    QTRY_COMPARE(ViewLines().size(), 2);
    // Matches a two-digit day and month, a four-digit year and a time, then two blanks and the
    // opening parenthesis. The blank that ends the stamp is followed by the text's own leading
    // blank.
    static const QRegularExpression stamp(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d  \()");
    QVERIFY2(stamp.match(ViewLines().at(1)).hasMatch(), qPrintable(ViewLines().at(1)));
    // After the stamp, both loggers write the same text.
    QCOMPARE(ViewLines().at(1).mid(kStampLength), expected.mid(kStampLength));
}

void TfmHTTPServerMainTest::showActivates_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("enabled") << true << kStartLines;
    QTest::newRow("disabled") << false << QStringList();
}

void TfmHTTPServerMainTest::showActivates() {
    QFETCH(bool, enabled);
    QFETCH(QStringList, lines);

    // The stored enabled flag decides whether showing the window starts the listener.
    m_bench->store->PutSettingBool("Doc_HTTP_Server_ENABLED", enabled);
    ShowWindow();
    // When the flag is off, the view stays empty.
    QTRY_COMPARE(ViewTexts(), lines);
    QCOMPARE(m_listener->Active(), enabled);
    ExpectButtons(enabled);
}

void TfmHTTPServerMainTest::startAndStop_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("active");

    QTest::newRow("START") << QStringList{"StartKnapp"} << kStartLines << true;
    // The second START restarts the listener and logs stop lines followed by start lines.
    QTest::newRow("START twice") << QStringList{"StartKnapp", "StartKnapp"}
                                 << kStartLines + kRestartLines << true;
    QTest::newRow("START, STOP") << QStringList{"StartKnapp", "SToppKnapp"}
                                 << kStartLines + QStringList{kStoppedLine} << false;
    // STOP while stopped logs nothing and leaves the listener off.
    QTest::newRow("STOP while stopped") << QStringList{"SToppKnapp"} << QStringList() << false;
    QTest::newRow("START, STOP, START")
        << QStringList{"StartKnapp", "SToppKnapp", "StartKnapp"}
        << kStartLines + QStringList{kStoppedLine} + kStartLines << true;
}

void TfmHTTPServerMainTest::startAndStop() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, lines);
    QFETCH(bool, active);

    ShowWindow();
    ExpectButtons(false);
    // findChild takes the object name as a char string.
    for (const QString& name : clicks) Click(name.toLatin1().constData());

    QTRY_COMPARE(ViewTexts(), lines);
    QCOMPARE(m_listener->Active(), active);
    ExpectButtons(active);
    // Every click stores the enabled setting, even a STOP that found the listener already stopped.
    QCOMPARE(m_bench->Setting("Doc_HTTP_Server_ENABLED").isEmpty(), false);
    QCOMPARE(m_bench->store->GetSettingBool("Doc_HTTP_Server_ENABLED"), active);
    // The listener bound port 0, so BoundPorts gives the port the system chose.
    if (active) QVERIFY(ConnectAndClose(m_listener->BoundPorts().at(0)));
}

void TfmHTTPServerMainTest::failedStartShowsTheErrorAndKeepsTheButtons_data() {
    QTest::addColumn<bool>("tls");
    QTest::newRow("port in use") << false;
    QTest::newRow("no mycert.pem") << true;
}

void TfmHTTPServerMainTest::failedStartShowsTheErrorAndKeepsTheButtons() {
    QFETCH(bool, tls);
    // blocker keeps its port taken for the whole test. The probe's port is free again once the
    // block ends.
    PortBlocker blocker;
    int freePort = 0;
    {
        PortBlocker probe;
        freePort = probe.Port();
    }
    // The plain port is taken, or the plain port is free and the TLS file is missing.
    m_bench->store->PutSettingInt("Doc_HTTP_Server_PORT", tls ? freePort : blocker.Port());
    // In the TLS case the TLS port is the blocked one. The missing certificate makes the start
    // fail, and the message names the certificate file.
    if (tls) {
        m_bench->store->PutSettingBool("Doc_HTTP_UseSSL", true);
        m_bench->store->PutSetting("Doc_HTTP_Server_IP_SSL", "127.0.0.1");
        m_bench->store->PutSettingInt("Doc_HTTP_Server_PORT_SSL", blocker.Port());
    }
    ShowWindow();
    Click("StartKnapp");

    // Exactly one message is shown for the failed start.
    QTRY_COMPARE(m_bench->messages.size(), 1);
    // The message names the blocked port, or the certificate file in the TLS case.
    const QString expected = tls ? QString("mycert.pem") : QString::number(blocker.Port());
    QVERIFY2(m_bench->messages[0].contains(expected), qPrintable(m_bench->messages[0]));
    QVERIFY(!m_listener->Active());
    ExpectButtons(false);
    // The failure is also logged as the view's last line.
    QTRY_VERIFY(!ViewTexts().isEmpty() && ViewTexts().last().startsWith(" (0) FEIL: "));
    // START stores the wish to run even though the start failed.
    QVERIFY(m_bench->store->GetSettingBool("Doc_HTTP_Server_ENABLED"));
    // Nothing is left listening on the free plain port.
    QVERIFY(!tls || !ConnectAndClose(freePort));

    // The window stays usable: STOP still works.
    Click("SToppKnapp");
    // After the failure, STOP still stores false.
    ExpectButtons(false);
    QVERIFY(!m_bench->store->GetSettingBool("Doc_HTTP_Server_ENABLED"));
}

void TfmHTTPServerMainTest::connectionLinesReachTheView() {
    m_bench->store->PutSettingBool("Doc_HTTP_Server_ENABLED", true);
    TfmHTTPServerMain& window = ShowWindow();
    QTRY_COMPARE(ViewTexts(), kStartLines);
    // The wait cursor is set before a connection, to see that the connection's end puts the arrow
    // back.
    window.setCursor(Qt::WaitCursor);

    // One connection that opens and closes gives one incoming line and one closed line.
    QVERIFY(ConnectAndClose(m_listener->BoundPorts().at(0)));
    const QStringList expected =
        kStartLines +
        QStringList{QString::fromUtf8(" (0) Inngåande tilkopling"), " (0) Tilkoplinga er avslutta"};
    QTRY_COMPARE(ViewTexts(), expected);
    QTRY_COMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

void TfmHTTPServerMainTest::clearEmptiesOnlyTheView_data() {
    QTest::addColumn<bool>("popup");
    QTest::newRow("SLETT LOGG") << false;
    QTest::newRow("Slett loggvindu") << true;
}

void TfmHTTPServerMainTest::clearEmptiesOnlyTheView() {
    QFETCH(bool, popup);

    m_bench->store->PutSettingBool("Doc_HTTP_Server_ENABLED", true);
    ShowWindow();
    QTRY_COMPARE(ViewTexts(), kStartLines);

    // The popup row triggers the context-menu action directly instead of opening the menu.
    if (popup)
        m_window->findChild<QAction*>("Slettloggvindu1")->trigger();
    else
        Click("SpeedButton1");
    // Clearing is immediate, so no polling is needed.
    QCOMPARE(ViewLines(), QStringList());
    // The listener and its buttons are untouched.
    QVERIFY(m_listener->Active());
    ExpectButtons(true);

    // A line logged after the clear shows alone in the view.
    m_logger->ServerLog(0, "Status: etter");
    QTRY_COMPARE(ViewTexts(), QStringList{" (0) Status: etter"});
    // The log file still has every line.
    QVERIFY(m_log->SaveLog());
    const std::string file = tavlesrv::test::ReadFileBytes(m_log->LogFileName());
    for (const QString& line : kStartLines + QStringList{" (0) Status: etter"})
        QVERIFY2(file.find(line.toStdString()) != std::string::npos, qPrintable(line));
}

void TfmHTTPServerMainTest::linesFromManyThreadsKeepTheirOrder() {
    constexpr int kThreads = 8;
    // The total stays within kViewLineLimit, so no line should be dropped even if every thread
    // writes before any drain.
    constexpr int kLinesEach = TfmHTTPServerMain::kViewLineLimit / kThreads;
    TfmHTTPServerMain& window = ShowWindow();
    {
        // The jthreads join at the end of the block, so every line has been pushed before the
        // counting starts.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&window, t] {
                for (int i = 0; i < kLinesEach; ++i)
                    window.ViewLine(std::to_string(t) + ":" + std::to_string(i));
            });
    }
    // Polling lets the window drain the queue.
    QTRY_COMPARE(ViewLines().size(), kThreads * kLinesEach);
    // Lines from different threads may interleave, but each thread's numbers must appear in order:
    // next[t] is the number expected next from thread t.
    std::vector<int> next(kThreads, 0);
    for (const QString& line : ViewLines()) {
        const QStringList parts = line.split(':');
        const int t = parts[0].toInt();
        QCOMPARE(parts[1].toInt(), next[t]);
        ++next[t];
    }
    QCOMPARE(window.DroppedViewLines(), 0u);
}

void TfmHTTPServerMainTest::viewKeepsTheNewestLines() {
    constexpr int kLimit = TfmHTTPServerMain::kViewLineLimit;
    TfmHTTPServerMain& window = ShowWindow();
    // Pushed on the window thread: nothing drains in between, so the queue overflows.
    for (int i = 0; i < kLimit + 1000; ++i) window.ViewLine("line " + std::to_string(i));
    // With kLimit + 1000 lines pushed and a queue of kLimit, the oldest 1000 lines (0 to 999) are
    // dropped.
    QCOMPARE(window.DroppedViewLines(), 1000u);
    // No event loop ran in between, so the drain is called directly and shows the whole queue as
    // one batch.
    window.DrainViewLines();
    QCOMPARE(ViewLines().size(), kLimit);
    // The note on what was left out takes the place of one more line.
    QCOMPARE(ViewTexts().first(), QString(" (0) 1001 linjer blei utelatne i loggvindauget; "
                                          "loggfila har alle."));
    QCOMPARE(ViewLines()[1], QString("line 1001"));
    // The newest line, kLimit + 999, is kept.
    QCOMPARE(ViewLines().last(), QString("line %1").arg(kLimit + 999));
    // TakeViewStatistics reports one batch of kLimit lines and then resets, so the next call
    // reports 0.
    const TfmHTTPServerMain::ViewStatistics statistics = window.TakeViewStatistics();
    QCOMPARE(statistics.linesShown, std::uint64_t(kLimit));
    QCOMPARE(statistics.batches, 1u);
    QCOMPARE(statistics.largestBatch, std::size_t(kLimit));
    QCOMPARE(window.TakeViewStatistics().linesShown, 0u);

    // Later batches push the oldest out of the view.
    for (int i = 0; i < 10; ++i) window.ViewLine("more " + std::to_string(i));
    // These lines drain through the event loop, so the check polls.
    QTRY_COMPARE(ViewLines().last(), QString("more 9"));
    QCOMPARE(ViewLines().size(), kLimit);
    QCOMPARE(ViewLines().first(), QString("line 1010"));
    // Only the ten lines shown since the previous take are counted.
    QCOMPARE(window.TakeViewStatistics().linesShown, 10u);
}

// Lines of 100 KB each, far more than the queue and the view may hold: both stay within
// their byte bounds, the newest lines are shown whole and the view says once per batch how
// many it left out.
void TfmHTTPServerMainTest::aFloodOfLongLinesKeepsTheByteBounds() {
    // Lines are ASCII, so the byte length is also the QString length checked below.
    constexpr std::size_t kLineLength = 100 * 1000;
    TfmHTTPServerMain& window = ShowWindow();
    // Each line starts with its number, so the newest can be recognised, and is padded with x to
    // exactly kLineLength.
    const auto longLine = [&](int i) {
        const std::string number = "long " + std::to_string(i) + " ";
        return number + std::string(kLineLength - number.size(), 'x');
    };
    for (int i = 0; i < 100; ++i) window.ViewLine(longLine(i));
    // 41 lines fit in 4 MiB: the oldest 59 gave way.
    QCOMPARE(window.DroppedViewLines(), 59u);
    // The 41 queued lines are shown in one direct drain.
    window.DrainViewLines();

    const QStringList lines = ViewLines();
    qint64 characters = 0;
    // The +1 counts each line's newline.
    for (const QString& line : lines) characters += line.size() + 1;
    QVERIFY2(characters <= TfmHTTPServerMain::kViewTextLimit,
             qPrintable(QString::number(characters)));
    // 20 lines fit in the view's two million characters beside the note.
    QCOMPARE(lines.size(), 21);
    // 80 = the 59 dropped from the queue + 21 of the 41 queued lines that did not fit in the view.
    // That leaves 41 - 21 = 20 lines shown.
    QCOMPARE(lines.first().mid(kStampLength),
             QString(" (0) 80 linjer blei utelatne i loggvindauget; loggfila har alle."));
    // The newest line is shown whole, not cut.
    QCOMPARE(lines.last().toStdString(), longLine(99));

    // A second flood pushes the first one's lines out of the view, whole lines at a time.
    for (int i = 100; i < 200; ++i) window.ViewLine(longLine(i));
    // The second flood is also shown in one direct drain.
    window.DrainViewLines();
    const QStringList after = ViewLines();
    characters = 0;
    for (const QString& line : after) characters += line.size() + 1;
    QVERIFY(characters <= TfmHTTPServerMain::kViewTextLimit);
    QCOMPARE(after.last().toStdString(), longLine(199));
    // The second batch's note replaces the first one's, so the view holds one note.
    QCOMPARE(after.filter("linjer blei utelatne").size(), 1);
    for (const QString& line : after)
        QVERIFY(line.contains("linjer blei utelatne") || line.size() == int(kLineLength));
}

// Laying out lines nobody sees would cost more than the requests they describe: a hidden or
// minimised window keeps them waiting and shows them in one batch when it can be seen.
void TfmHTTPServerMainTest::linesWaitWhileNobodyCanSeeThem() {
    // The window is made but not shown.
    TfmHTTPServerMain& window = MakeWindow();
    for (int i = 0; i < 3; ++i) window.ViewLine("hidden " + std::to_string(i));
    // A drain while hidden shows nothing, and the lines stay queued.
    window.DrainViewLines();
    QCOMPARE(ViewLines(), QStringList());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The waiting lines are in the view by the time exposure is reported, with no polling.
    QCOMPARE(ViewLines(), (QStringList{"hidden 0", "hidden 1", "hidden 2"}));
    // They came in a single batch.
    QCOMPARE(window.TakeViewStatistics().batches, 1u);

    // A minimised window holds lines back in the same way.
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    window.ViewLine("minimised");
    window.DrainViewLines();
    // The view still has only the three earlier lines.
    QCOMPARE(ViewLines().size(), 3);
    window.showNormal();
    // Restoring the window shows the waiting line.
    QTRY_COMPARE(ViewLines().last(), QString("minimised"));
    // Lines held back while unseen are not counted as dropped.
    QCOMPARE(window.DroppedViewLines(), 0u);
}

// On a platform without a screen the console has the lines; the view stays empty.
void TfmHTTPServerMainTest::aHeadlessWindowLeavesTheViewEmpty() {
    // A ServerEvents that only records the lines passed to it.
    struct Mirror : tavlesrv::ServerEvents {
        QStringList lines;
        void ViewLine(std::string line) override { lines << QString::fromStdString(line); }
        void ListenerStateChanged(bool) override {}
        void ShowError(std::string) override {}
    } mirror;
    TfmHTTPServerMain::Options options;
    options.mirror = &mirror;
    // The window is headless, with the mirror as the receiver of its lines.
    options.headless = true;
    TfmHTTPServerMain window(m_bench->Context(), std::move(options));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ViewLine("only on the console");
    window.DrainViewLines();
    // The mirror receives the line that the view never shows.
    QCOMPARE(mirror.lines, QStringList{"only on the console"});
    QCOMPARE(window.findChild<QPlainTextEdit*>("LogMemo")->toPlainText(), QString());
    QCOMPARE(window.DroppedViewLines(), 0u);
}

void TfmHTTPServerMainTest::errorsAndCursorReachTheWindowThread() {
    // Records the thread that called showMessage.
    QThread* shownOn = nullptr;
    QString shown;
    DialogContext context = m_bench->Context();
    // Replaces the bench's message function for this window only.
    context.showMessage = [&](const QString& text) {
        shownOn = QThread::currentThread();
        shown = text;
    };
    TfmHTTPServerMain::Options options;
    // No activate callback is set, because this test needs only the window.
    TfmHTTPServerMain window(context, std::move(options));
    window.setCursor(Qt::WaitCursor);

    // The calls come from another thread. join ensures they returned before the checks, and the
    // effects arrive on the window thread later, so the checks poll.
    std::jthread([&window] {
        window.ShowError("Kan ikkje binde porten");
        window.RestoreCursor();
    }).join();
    QTRY_COMPARE(shown, QString("Kan ikkje binde porten"));
    // The message was shown on the window's own thread, not the caller's.
    QCOMPARE(shownOn, window.thread());
    QTRY_COMPARE(window.cursor().shape(), Qt::ArrowCursor);

    // Connection threads asking for the database wait and back: the last asked state wins.
    std::jthread([&window] { window.ShowDatabaseWaitCursor(); }).join();
    // The database wait cursor is a bitmap cursor, not one of the standard shapes.
    QTRY_COMPARE(window.cursor().shape(), Qt::BitmapCursor);
    // A quick restore, wait and restore end with the last request, the arrow.
    std::jthread([&window] {
        window.RestoreCursor();
        window.ShowDatabaseWaitCursor();
        window.RestoreCursor();
    }).join();
    QTRY_COMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

void TfmHTTPServerMainTest::closeQuestion_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");

    // Columns are bySignal, answer, asked, closed. A close asks and follows the answer, while
    // EndBySignal closes without asking.
    QTest::newRow("yes") << false << true << true << true;
    QTest::newRow("no") << false << false << true << false;
    QTest::newRow("end signal") << true << false << false << true;
}

void TfmHTTPServerMainTest::closeQuestion() {
    QFETCH(bool, bySignal);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);

    // The listener runs, to show that closing does not stop it.
    m_bench->store->PutSettingBool("Doc_HTTP_Server_ENABLED", true);
    TfmHTTPServerMain& window = ShowWindow();
    // Set after ShowWindow: the stub reads m_answer only when asked.
    m_answer = answer;
    if (bySignal)
        window.EndBySignal();
    else
        window.close();

    if (asked) {
        QCOMPARE(m_questions,
                 QStringList{"Vil du stoppe programmet? Dokumenttenesta vil bli avslutta."});
        // The question defaults to yes.
        QCOMPARE(m_questionDefaults, QList<bool>{true});
    } else {
        QCOMPARE(m_questions, QStringList());
    }
    // Only a closed window is hidden.
    QCOMPARE(window.isVisible(), !closed);
    // Closing stops nothing by itself; the listener ends with the window's owner.
    QVERIFY(m_listener->Active());
    // A closed window has remembered its place.
    QCOMPARE(m_bench->Setting("fmHTTPServerMain_LEFT").isEmpty(), !closed);
}

void TfmHTTPServerMainTest::closeAsksTheRealQuestion() {
    // Must be set before ShowWindow, which builds the window without the stub.
    m_realQuestion = true;
    TfmHTTPServerMain& window = ShowWindow();
    QString asked;
    bool countsDown = false;
    // Runs when a modal dialog is shown. For a TJaNeiForm it records the question and whether the
    // countdown bar is visible, then answers no.
    tavlesrv::test::WhenModalShown("JaNeiForm", [&](QWidget* modal) {
        auto* question = qobject_cast<tavlesrv::TJaNeiForm*>(modal);
        if (!question) return;
        asked = question->Question();
        countsDown = question->findChild<QWidget*>("ProgressBar1")->isVisible();
        question->NeiKnappClick();
    });
    // The close opens the dialog, and the hook answers it inside this call.
    window.close();
    QCOMPARE(asked, QString("Vil du stoppe programmet? Dokumenttenesta vil bli avslutta."));
    QVERIFY(countsDown);
    // The answer no keeps the window open.
    QVERIFY(window.isVisible());
}

void TfmHTTPServerMainTest::addressCodeFollowsTheListener() {
    // A port that was free a moment ago; the address must carry a real port.
    int port = 0;
    {
        // A port that was free a moment ago.
        PortBlocker probe;
        port = probe.Port();
    }
    // A real port is set, so the address can name it.
    m_bench->store->PutSettingInt("Doc_HTTP_Server_PORT", port);
    m_bench->store->PutSettingBool("Doc_HTTP_Server_ENABLED", true);
    TfmHTTPServerMain& window = ShowWindow();
    ExpectButtons(true);
    // The address expected for the loopback IP and the chosen port.
    const QString address = QString("http://127.0.0.1:%1/").arg(port);
    QVERIFY(!window.AddressPanel()->isHidden());
    QCOMPARE(window.AddressText()->text(), address);
    // The heading is checked only by its first word.
    QVERIFY2(window.AddressHeading()->text().startsWith("Berre"),
             qPrintable(window.AddressHeading()->text()));
    // DecodeQrCode may return a null string, and then the picture's content is not checked.
    const QString read = tavlesrv::test::DecodeQrCode(window.AddressCode()->pixmap().toImage());
    if (!read.isNull()) QCOMPARE(read, address);

    // Stopping hides the address panel.
    Click("SToppKnapp");
    ExpectButtons(false);
    QVERIFY(window.AddressPanel()->isHidden());

    // A restart on a port that is taken leaves nothing listening: no address, although
    // the buttons keep their states.
    Click("StartKnapp");
    // Starting on the free port shows the panel again.
    QVERIFY(!window.AddressPanel()->isHidden());
    // A port that stays taken until the end of the test.
    PortBlocker taken;
    m_bench->store->PutSettingInt("Doc_HTTP_Server_PORT", taken.Port());
    // START while running restarts on the taken port. The start fails and shows one message.
    Click("StartKnapp");
    QTRY_COMPARE(m_bench->messages.size(), 1);
    ExpectButtons(true);
    QVERIFY(window.AddressPanel()->isHidden());

    // No address can be shown for port 0, where the system chooses.
    m_bench->store->PutSettingInt("Doc_HTTP_Server_PORT", 0);
    // With TLS off, only the plain port could give an address.
    m_bench->store->PutSettingBool("Doc_HTTP_UseSSL", false);
    // The start on port 0 succeeds, but no address is shown.
    Click("StartKnapp");
    ExpectButtons(true);
    QVERIFY(window.AddressPanel()->isHidden());
}

// Creates the Qt application and runs every test slot.
QTEST_MAIN(TfmHTTPServerMainTest)
#include "TfmHTTPServerMainTest.moc"
