/*
 * Qt Test suite for the web reader window and its setup dialog, run against a LocalWebServer. init
 * gives each test a new bench, a new server, an empty log and an empty web address, and cleanup
 * tears them down with the reader first. A test builds a reader through Reader or directly, shows
 * it, then drives it by typing into Edit1 and pressing Return, by Open, or by an activation event.
 * It checks the PageLoaded signal count, the server's per-path counts, stored settings, collected
 * log lines and the bench's messages. Tests that need the built web view skip through
 * REQUIRE_MODULE; the rest also cover a machine without the module.
 */
#include "ui/web/TWebReaderForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "tests/support/TempDir.h"
#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "tests/ui/web/LocalWebServer.h"
#include "ui/web/TWebReaderSetupForm.h"
#include "ui/web/WebViewModule.h"

using tavlesrv::TWebReaderForm;
using tavlesrv::TWebReaderSetupForm;
using tavlesrv::WebViewModule;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::LocalWebServer;

namespace {

// Settings keys of the section STANDARD in file order, limited to those asked for.
QStringList KeysInFileOrder(const std::string& bytes, const QStringList& wanted) {
    QStringList keys;
    for (const QString& key : tavlesrv::test::StandardKeys(bytes))
        if (wanted.contains(key)) keys << key;
    return keys;
}

// The test server's port put in for "%1" (texts without one stay as they are).
QString WithPort(QString text, quint16 port) {
    return text.replace(QLatin1String("%1"), QString::number(port));
}

// How long a page may take at the most: the engine's first start on a cold machine loads
// its libraries from disk. A bound on waiting only; a page that comes sooner passes sooner.
constexpr int kWaitMs = 60000;

// The setup's keys in the order they are written.
const QStringList kSixKeys{"NettleserHjemmeside", "KvernstadWEB", "StandardNettleser",
                           "ChromeForVideo",      "VideoMeeting", "VideoCopyText"};

}  // namespace

// Holds the bench, server, reader and log of one test; init and cleanup rebuild them around every
// test function.
class TWebReaderFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
        m_server = std::make_unique<LocalWebServer>();
        m_log.clear();
        // Every test starts from the same empty web address, so no address set by an earlier test
        // carries over.
        TWebReaderForm::SetWebAddress(QString());
    }
    void cleanup() {
        // The QPointer is null when the reader already deleted itself, and deleting null does
        // nothing; the reader goes before the server and the bench it was built on.
        delete m_reader.data();
        m_server.reset();
        m_bench.reset();
    }

    void AddressBoxRule_data();
    void AddressBoxRule();
    void RefusedAddressesFetchNothing_data();
    void RefusedAddressesFetchNothing();
    void LocalFileIsShown();
    void ActivationReloads();
    void FirstStartChain_data();
    void FirstStartChain();
    void CommandLineAddressAndCaption();
    void SetupStoresSixKeysInOrder();
    void ServerErrorsShowAPage_data();
    void ServerErrorsShowAPage();
    void DestroyedOnClose();
    void WithoutTheModule();

private:
    // tmpFolder is a lambda, so the bench folder is read when the reader asks; makerSite points at
    // the test server so a fetch of it shows up in its counts.
    TWebReaderForm::Options Options(const QString& moduleFolder = QString(BuiltModuleFolder())) {
        TWebReaderForm::Options options;
        options.moduleFolder = moduleFolder;
        options.tmpFolder = [this] { return m_bench->dir.folder() + "tmp/"; };
        options.makerSite = m_server->Address("/maker");
        options.log = LogCollector();
        return options;
    }
    tavlesrv::LogSink LogCollector() {
        return [this](std::string_view line) {
            // A string_view need not end in a null, so its length is passed explicitly.
            m_log << QString::fromUtf8(line.data(), static_cast<int>(line.size()));
        };
    }
    static const char* BuiltModuleFolder() { return TAVLESRV_WEBVIEW_FOLDER; }
    // A reader with a home page set, so that its show opens no setup dialog.
    TWebReaderForm& Reader(TWebReaderForm::Options options) {
        // Stored before the form exists, so the reader has a home page from its start.
        m_bench->store->PutSetting("NettleserHjemmeside", m_server->Address("/home").toStdString());
        // A raw new kept only in a QPointer: cleanup deletes it, or the pointer goes null when the
        // reader deletes itself.
        m_reader = new TWebReaderForm(m_bench->Context(), std::move(options));
        return *m_reader;
    }
    bool NeedModule() const {
#if TAVLESRV_WEBVIEW_BUILT
        return true;
#else
        return false;
#endif
    }
    void TypeAndEnter(TWebReaderForm& reader, const QString& text) {
        reader.Edit1()->setEditText(text);
        // Return goes to the combo box's line edit, where a user's key would arrive.
        QTest::keyClick(reader.Edit1()->lineEdit(), Qt::Key_Return);
    }

    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<LocalWebServer> m_server;
    QPointer<TWebReaderForm> m_reader;
    QStringList m_log;
};

// The do/while(false) makes the macro one statement; QSKIP leaves the test function at once.
#define REQUIRE_MODULE()                                                        \
    do {                                                                        \
        if (!NeedModule()) QSKIP("Qt WebEngine not built: no web view module"); \
    } while (false)

void TWebReaderFormTest::AddressBoxRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("path");
    // Each row holds the text typed, the text the box must show afterwards, and the path the
    // server must see.
    QTest::newRow("bare name gets http://") << "127.0.0.1:%1/side"
                                            << "http://127.0.0.1:%1/side" << QByteArray("/side");
    QTest::newRow("an address with :// stays")
        << "http://127.0.0.1:%1/a?b=1"
        << "http://127.0.0.1:%1/a?b=1" << QByteArray("/a?b=1");
    // Outer blanks are trimmed but the inner one stays in the box; on the wire it arrives encoded
    // as "%20".
    QTest::newRow("blanks around, one inside the path")
        << "  127.0.0.1:%1/to ord  "
        << "http://127.0.0.1:%1/to ord" << QByteArray("/to%20ord");
}

void TWebReaderFormTest::AddressBoxRule() {
    REQUIRE_MODULE();
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(QByteArray, path);
    TWebReaderForm& reader = Reader(Options());
    QVERIFY(reader.HasWebView());
    QSignalSpy loaded(&reader, &TWebReaderForm::PageLoaded);
    reader.show();
    // The server count and then the signal both confirm the home page loaded before typing, so the
    // next load is the second.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Count("/home"), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);

    TypeAndEnter(reader, WithPort(typed, m_server->Port()));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, kWaitMs);
    QCOMPARE(reader.Edit1()->currentText(), WithPort(box, m_server->Port()));
    QCOMPARE(m_server->Count(path), 1);
    // The first argument of the second PageLoaded is its success flag.
    QCOMPARE(loaded.at(1).at(0).toBool(), true);
    // The title comes from the page, through the engine.
    QTRY_COMPARE_WITH_TIMEOUT(reader.PageTitle(), QString("Side " + path), kWaitMs);
    // The engine keeps its user data under the package's tmp folder.
    QVERIFY(std::filesystem::is_directory(m_bench->dir.path() / "tmp" / "nettlesar"));
}

void TWebReaderFormTest::RefusedAddressesFetchNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::newRow("script") << "javascript:location='http://127.0.0.1:%1/js'"
                            << "javascript:location='http://127.0.0.1:%1/js'";
    QTest::newRow("script, blanks and capitals") << "  JavaScript:alert(1)"
                                                 << "JavaScript:alert(1)";
    QTest::newRow("data") << "data:text/html,<script>location='http://127.0.0.1:%1/d'</script>"
                          << "data:text/html,<script>location='http://127.0.0.1:%1/d'</script>";
    QTest::newRow("blank in the host") << "min side.no"
                                       << "http://min side.no";
    QTest::newRow("another scheme") << "ftp://127.0.0.1:%1/x"
                                    << "ftp://127.0.0.1:%1/x";
}

// Works with and without the module: nothing is fetched, a message says why.
void TWebReaderFormTest::RefusedAddressesFetchNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, box);
    TWebReaderForm& reader = Reader(Options());
    QSignalSpy loaded(&reader, &TWebReaderForm::PageLoaded);
    reader.show();
    // The start has opened the home page (or, without the module, put it in the box).
    QTRY_COMPARE_WITH_TIMEOUT(reader.Edit1()->currentText(), m_server->Address("/home"), kWaitMs);
    if (reader.HasWebView()) QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
    // Snapshot of every non-icon request so far, so only requests after the typing count.
    const int before = m_server->Total();

    TypeAndEnter(reader, WithPort(typed, m_server->Port()));
    // Exactly one message for the refused address.
    QTRY_COMPARE_WITH_TIMEOUT(m_bench->messages.size(), 1, kWaitMs);
    QCOMPARE(reader.Edit1()->currentText(), WithPort(box, m_server->Port()));
    // Gives a fetch that was wrongly started time to reach the server before the count is checked.
    QTest::qWait(300);
    QCOMPARE(m_server->Total(), before);
    // With the module only the home page has loaded; without it nothing loads at all.
    QCOMPARE(loaded.count(), reader.HasWebView() ? 1 : 0);
}

void TWebReaderFormTest::LocalFileIsShown() {
    REQUIRE_MODULE();
    tavlesrv::test::WriteFileBytes(
        m_bench->dir.path() / "lokal.html",
        "<html><head><title>Lokal fil</title></head><body>x</body></html>");
    TWebReaderForm& reader = Reader(Options());
    QSignalSpy loaded(&reader, &TWebReaderForm::PageLoaded);
    reader.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
    // folder() is joined straight to a file name, as elsewhere in this file.
    TypeAndEnter(reader, "file://" + QString::fromStdString(m_bench->dir.folder()) + "lokal.html");
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, kWaitMs);
    QCOMPARE(loaded.at(1).at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(reader.PageTitle(), QString("Lokal fil"), kWaitMs);
}

void TWebReaderFormTest::ActivationReloads() {
    REQUIRE_MODULE();
    TWebReaderForm& reader = Reader(Options());
    QSignalSpy loaded(&reader, &TWebReaderForm::PageLoaded);
    reader.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
    QCOMPARE(m_server->Count("/home"), 1);
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers the activation synchronously, as if the window were brought to the front.
    QApplication::sendEvent(&reader, &activate);
    // The reload fetches /home a second time.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Count("/home"), 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, kWaitMs);
}

void TWebReaderFormTest::FirstStartChain_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("fetched");
    // An empty answer makes the hook cancel the input; the reader then falls back to makerSite.
    QTest::newRow("no answer: the maker's site") << QString() << QByteArray("/maker");
    QTest::newRow("an answer becomes the home page") << "127.0.0.1:%1/svar" << QByteArray("/svar");
}

// No home page: the setup dialog, then "Opne nettside", then the page.
void TWebReaderFormTest::FirstStartChain() {
    QFETCH(QString, answer);
    QFETCH(QByteArray, fetched);
    answer = WithPort(answer, m_server->Port());
    QStringList asked;
    // The hooks are registered before the show, since the modal dialogs open during it; asked
    // records their order.
    tavlesrv::test::WhenModalShown("WebReaderSetupForm", [&asked](QWidget* setup) {
        asked << setup->objectName();
        setup->close();
    });
    tavlesrv::test::WhenModalShown("InputForm", [&asked, answer](QWidget* input) {
        asked << input->findChild<QLabel*>("HeaderLabel")->text();
        // Closing the input without confirming counts as cancelling it.
        if (answer.isEmpty()) {
            input->close();
            return;
        }
        input->findChild<QComboBox*>("Edit1")->setEditText(answer);
        input->findChild<QPushButton*>("BitBtn1")->click();
    });
    // Built directly rather than through Reader, so no home page is stored and the setup chain
    // runs.
    m_reader = new TWebReaderForm(m_bench->Context(), Options());
    QSignalSpy loaded(m_reader.data(), &TWebReaderForm::PageLoaded);
    m_reader->show();
    QTRY_COMPARE_WITH_TIMEOUT(
        asked, (QStringList{"WebReaderSetupForm", TWebReaderForm::kAskHomePage}), kWaitMs);
    // The setting holds the answer as typed, without a scheme, and stays empty after a cancel.
    QCOMPARE(m_bench->Setting("NettleserHjemmeside"), answer);
    const QString expected = answer.isEmpty() ? m_server->Address("/maker") : "http://" + answer;
    QTRY_COMPARE_WITH_TIMEOUT(m_reader->Edit1()->currentText(), expected, kWaitMs);
    if (!m_reader->HasWebView()) return;
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Count(fetched), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
    // One fetch in all: /home was never stored, so nothing else was loaded.
    QCOMPARE(m_server->Total(), 1);
}

void TWebReaderFormTest::CommandLineAddressAndCaption() {
    REQUIRE_MODULE();
    TWebReaderForm::Options options = Options();
    // A command-line address takes the place of the home page, so /arg is fetched and /home never
    // is.
    options.arguments = {QString("127.0.0.1:%1/arg").arg(m_server->Port())};
    options.captionOverride = "Kunderegister";
    TWebReaderForm& reader = Reader(std::move(options));
    QSignalSpy loaded(&reader, &TWebReaderForm::PageLoaded);
    reader.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
    QCOMPARE(m_server->Count("/arg"), 1);
    QCOMPARE(m_server->Count("/home"), 0);
    QCOMPARE(reader.windowTitle(), QString("Kunderegister"));
    QCOMPARE(reader.HeaderLabel()->text(), QString(TWebReaderForm::kHeader));
}

void TWebReaderFormTest::SetupStoresSixKeysInOrder() {
    TWebReaderSetupForm::Options options;
    options.moduleFolder = BuiltModuleFolder();
    options.log = LogCollector();
    {
        // The dialog lives only in this block; closing it stores the settings, which are checked
        // after the block.
        TWebReaderSetupForm setup(m_bench->Context(), options);
        setup.show();
        QCOMPARE(setup.findChild<QLineEdit*>("homepage")->text(), QString());
        QVERIFY(!setup.findChild<QCheckBox*>("Chrome")->isChecked());
        setup.findChild<QLineEdit*>("homepage")->setText("www.heim.no");
        setup.findChild<QLineEdit*>("fpweb")->setText("https://web.kvernstad.no");
        setup.findChild<QCheckBox*>("Chrome")->setChecked(true);
        setup.findChild<QLineEdit*>("VideoLink")->setText("https://møte.no/rom");
        setup.findChild<QLineEdit*>("LinkText")->setText("Bli med på møtet");
        setup.close();
    }
    // Writes the stored settings to the settings file so the key order can be read back from its
    // bytes.
    QVERIFY(m_bench->store->UpdateFile());
    const std::string bytes = tavlesrv::test::ReadFileBytes(m_bench->dir.path() / "solbrekk.ini");
    // Comparing against the full list checks both that every key is there and the order they were
    // written in.
    QCOMPARE(KeysInFileOrder(bytes, kSixKeys), kSixKeys);
    // Unchecked and checked boxes are stored as "0" and "1".
    QCOMPARE(m_bench->Setting("StandardNettleser"), QString("0"));
    QCOMPARE(m_bench->Setting("ChromeForVideo"), QString("1"));
    // The next showing reads them back.
    TWebReaderSetupForm again(m_bench->Context(), options);
    again.show();
    QCOMPARE(again.findChild<QLineEdit*>("homepage")->text(), QString("www.heim.no"));
    QCOMPARE(again.findChild<QLineEdit*>("VideoLink")->text(), QString("https://møte.no/rom"));
    QCOMPARE(again.findChild<QLineEdit*>("LinkText")->text(), QString("Bli med på møtet"));
    QVERIFY(again.findChild<QCheckBox*>("Chrome")->isChecked());
    QVERIFY(!again.findChild<QCheckBox*>("standard")->isChecked());
    // A successful setup with the module built raises no message.
    QVERIFY(m_bench->messages.isEmpty());
}

void TWebReaderFormTest::ServerErrorsShowAPage_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("500 answer") << false;
    QTest::newRow("connection refused") << true;
}

void TWebReaderFormTest::ServerErrorsShowAPage() {
    REQUIRE_MODULE();
    QFETCH(bool, refused);
    // In the 500 row the server answers with its own error page.
    QString address = m_server->Address("/fail");
    if (refused) {
        // A port that was just free and is closed again refuses.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // closed is destroyed at the brace below, so nothing listens on the port by the time the
        // reader opens it.
        address = QString("http://127.0.0.1:%1/").arg(closed.serverPort());
    }
    TWebReaderForm& reader = Reader(Options());
    QSignalSpy loaded(&reader, &TWebReaderForm::PageLoaded);
    reader.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
    reader.Open(address);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, kWaitMs);
    if (refused) {
        // A refused connection reports a failed load and writes one error line to the log.
        QCOMPARE(loaded.at(1).at(0).toBool(), false);
        QVERIFY(m_log.filter("FEIL: nettlesar: ").size() == 1);
    } else {
        QCOMPARE(m_server->Count("/fail"), 1);
        // The server's own error page is shown.
        QTRY_COMPARE_WITH_TIMEOUT(reader.PageTitle(), QString("Feil 500"), kWaitMs);
    }
    // The reader goes on working.
    reader.Open(m_server->Address("/etter"));
    // A later address still loads after either failure.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Count("/etter"), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(reader.PageTitle(), QString("Side /etter"), kWaitMs);
}

void TWebReaderFormTest::DestroyedOnClose() {
    TWebReaderForm& reader = Reader(Options());
    reader.show();
    // close returns true, so this form closes without asking.
    QVERIFY(reader.close());
    // Deletion is deferred, so the QPointer is polled until it goes null.
    QTRY_VERIFY(m_reader.isNull());
    // Closing stores the window's width.
    QCOMPARE(m_bench->Setting("WebReaderForm_WIDTH").isEmpty(), false);
}

// An empty folder stands for a machine without the package tavlesrv-webreader.
void TWebReaderFormTest::WithoutTheModule() {
    // The folder exists but holds no module, so loading it fails at construction.
    const QString empty = QString::fromStdString(m_bench->dir.folder()) + "ingen-modul";
    QDir().mkpath(empty);
    TWebReaderForm& reader = Reader(Options(empty));
    QVERIFY(!reader.HasWebView());
    QVERIFY(reader.ModuleMessage() != nullptr);
    QVERIFY(reader.ModuleMessage()->text().contains(WebViewModule::kPackage));
    // Exactly one log line, naming the module file the reader looked for in that folder.
    QCOMPARE(m_log.size(), 1);
    QVERIFY2(m_log.front().startsWith("FEIL: nettlesarmodulen " + empty + "/tavlesrv-webview.so: "),
             qPrintable(m_log.front()));
    reader.show();
    QTRY_COMPARE_WITH_TIMEOUT(reader.Edit1()->currentText(), m_server->Address("/home"), kWaitMs);
    // The box still follows its rule; nothing is fetched.
    TypeAndEnter(reader, QString("127.0.0.1:%1/side").arg(m_server->Port()));
    QTRY_COMPARE_WITH_TIMEOUT(reader.Edit1()->currentText(), m_server->Address("/side"), kWaitMs);

    // The setup asked to make the package the web browser: the keys are stored, the
    // message names the package, and nothing is downloaded.
    m_log.clear();
    TWebReaderSetupForm::Options options;
    options.moduleFolder = empty;
    options.log = LogCollector();
    {
        TWebReaderSetupForm setup(m_bench->Context(), options);
        setup.show();
        setup.findChild<QLineEdit*>("homepage")->setText("www.heim.no");
        // Asks to become the standard browser while the module is missing.
        setup.findChild<QCheckBox*>("standard")->setChecked(true);
        setup.close();
    }
    QCOMPARE(m_bench->Setting("NettleserHjemmeside"), QString("www.heim.no"));
    QCOMPARE(m_bench->Setting("StandardNettleser"), QString("1"));
    // Exactly one message, the one that names the missing package.
    QCOMPARE(m_bench->messages, QStringList{WebViewModule::kMissingMessage});
    QCOMPARE(m_log.filter("FEIL: nettlesarmodulen ").size(), 1);
    // A short wait so a stray fetch would reach the server before the total is checked.
    QTest::qWait(200);
    QCOMPARE(m_server->Total(), 0);
}

int main(int argc, char* argv[]) {
    // As the program does: the engine wants shared drawing contexts from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Built after the attribute is set, which Qt requires for that attribute to take effect.
    QApplication application(argc, argv);
    TWebReaderFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TWebReaderFormTest.moc"
