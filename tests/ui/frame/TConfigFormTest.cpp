/*
 * Drives the TConfigForm settings dialog through a DialogTestBench. Each test gets a fresh bench
 * in init, and cleanup deletes the form before the bench because the form's context refers to the
 * bench's store and screens. Stored reads with kAbsent as the default, so a key that was never
 * written differs from one written empty. The tests cover the layout, display defaults versus
 * stored ones, round trips through the file, password scrambling, integer parsing, every way of
 * closing, and the program ending while the dialog is open.
 */
#include "ui/frame/TConfigForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "settings/PasswordScrambler.h"
#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/server/TfmHTTPServerMain.h"

using tavlesrv::DialogContext;
using tavlesrv::TConfigForm;
using tavlesrv::TfmHTTPServerMain;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::WhenModalShown;

namespace {

// The order matters: layoutFollowsTheDesign matches these names by index against its list of ten
// label texts.
const char* const kEdits[] = {"ipadresse",   "port",  "sslipadresse", "sslport", "RootFolder",
                              "DataDocRoot", "tenar", "brukar",       "passord", "database"};
const char* const kChecks[] = {"SSLserver", "StartServer", "WebServer", "blob", "split"};

// A value that is not there reads as this.
const QString kAbsent = "<absent>";

}  // namespace

class TConfigFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_bench = std::make_unique<DialogTestBench>(); }
    void cleanup() {
        // The form goes first, while the store its context refers to still exists.
        m_form.reset();
        m_bench.reset();
    }

    void layoutFollowsTheDesign();
    void emptySettingsShowDisplayDefaults();
    void closingAtOnceStoresTheDefaults();
    void roundTripOfEveryField();
    void passwordIsStoredScrambled();
    void badPortKeepsTheDialogOpen_data();
    void badPortKeepsTheDialogOpen();
    void badPortShowsTheToolkitsErrorBox();
    void strToInt_data();
    void strToInt();
    void everyCloseSaves();
    void showingAgainReloads();
    void minimisedDialogComesBackAsItWas();
    void startServerOnlyWritesTheKey();
    void firmaoppsettOpensCompanySetupModally();
    void programEndsWhileTheDialogIsOpen_data();
    void programEndsWhileTheDialogIsOpen();

private:
    TConfigForm& Show() {
        m_form = std::make_unique<TConfigForm>(m_bench->Context());
        m_form->ShowSettings();
        // QVERIFY returns from the function it sits in; the lambda lets a failed wait be logged
        // while Show still returns the form.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_form.get())); }();
        return *m_form;
    }
    QLineEdit* Edit(const char* name) const { return m_form->findChild<QLineEdit*>(name); }
    QCheckBox* Check(const char* name) const { return m_form->findChild<QCheckBox*>(name); }
    void ClickClose() const {
        // The point (20, 15) lies inside the close picture, so the click reaches it.
        QTest::mouseClick(m_form->findChild<QLabel*>("CloseImage"), Qt::LeftButton, {},
                          QPoint(20, 15));
    }
    QString Stored(const char* section, const char* key) const {
        return QString::fromStdString(
            m_bench->store->ReadString(section, key, kAbsent.toStdString()));
    }
    QString Standard(const char* key) const { return Stored("STANDARD", key); }
    QString Sql(const char* key) const { return Stored("FIRMA_SQL", key); }

    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<TConfigForm> m_form;
};

void TConfigFormTest::layoutFollowsTheDesign() {
    {
        // The caption is the designed one until the window is activated; then the base form
        // copies the header into it.
        TConfigForm hidden(m_bench->Context());
        QCOMPARE(hidden.windowTitle(), "Oppsett av Zodizudaravar");
        QVERIFY(!hidden.isVisible());
    }
    TConfigForm& form = Show();
    QCOMPARE(form.objectName(), "ConfigForm");
    QCOMPARE(form.HeaderText(), "Oppsett for dokumenttenar");
    // QTRY because the header is copied into the caption only once the window is activated, which
    // happens later in the event loop.
    QTRY_COMPARE(form.windowTitle(), "Oppsett for dokumenttenar");
    // The layout fits the design size: the window did not grow.
    QCOMPARE(form.size(), QSize(842, 526));

    const QRect client = form.ClientArea()->rect();
    for (const char* name : kEdits) {
        QLineEdit* edit = Edit(name);
        QVERIFY2(edit, name);
        QVERIFY2(edit->isVisible(), name);
        // Each edit's rectangle, mapped into the client area, must lie fully inside it.
        QVERIFY2(client.contains(QRect(edit->mapTo(form.ClientArea(), QPoint(0, 0)), edit->size())),
                 name);
        // Each edit has its label, whose buddy it is.
        auto* label = form.findChild<QLabel*>(QString(name) + "Label");
        QVERIFY2(label && label->buddy() == edit, name);
    }
    for (const char* name : kChecks) {
        QCheckBox* box = Check(name);
        QVERIFY2(box && box->isVisible(), name);
        QVERIFY2(client.contains(QRect(box->mapTo(form.ClientArea(), QPoint(0, 0)), box->size())),
                 name);
    }
    const QStringList labels = {"Lytt på IP-adresse:",
                                "Lytt på port nr:",
                                "SSL-adresse:",
                                "SSL-port",
                                "Rotmappe til HTTP-tenar (statiske filer):",
                                "Rotmappe til dokumenttenar:",
                                "Databasetenar:",
                                "Brukarnavn:",
                                "Passord:",
                                "Database:"};
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(form.findChild<QLabel*>(QString(kEdits[i]) + "Label")->text(), labels[i]);
    QCOMPARE(Check("SSLserver")->text(), "Bruk SSL");
    QCOMPARE(Check("StartServer")->text(), "Start tenar ved oppstart");
    QCOMPARE(Check("WebServer")->text(), "HTTP-tenar");
    QCOMPARE(Check("blob")->text(), "data i egen tabell");
    QCOMPARE(Check("split")->text(), "Datatabellen er splitta");
    QCOMPARE(Edit("passord")->echoMode(), QLineEdit::Password);
    // One "*" for each character typed, whatever the platform's bullet.
    Edit("passord")->setText("Hemmeleg1");
    // "Hemmeleg1" has nine characters, so nine stars.
    QCOMPARE(Edit("passord")->displayText(), "*********");
    Edit("passord")->clear();

    auto* button = form.findChild<QToolButton*>("SpeedButton1");
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), "Firmaoppsett");

    // Two columns: the server on the left, the database on the right.
    const auto left = [&](const char* name) { return Edit(name)->mapTo(&form, QPoint()).x(); };
    QVERIFY(left("ipadresse") < left("tenar"));
    QVERIFY(left("RootFolder") < left("database"));
    // The same x position means the database column's edits line up.
    QCOMPARE(left("tenar"), left("passord"));
}

void TConfigFormTest::emptySettingsShowDisplayDefaults() {
    Show();
    QCOMPARE(Edit("ipadresse")->text(), "127.0.0.1");
    QCOMPARE(Edit("port")->text(), "80");
    QCOMPARE(Edit("sslipadresse")->text(), "127.0.0.1");
    QCOMPARE(Edit("sslport")->text(), "443");
    for (const char* name : {"RootFolder", "DataDocRoot", "tenar", "brukar", "passord", "database"})
        QVERIFY2(Edit(name)->text().isEmpty(), name);
    for (const char* name : kChecks) QVERIFY2(!Check(name)->isChecked(), name);
    // Display defaults only: nothing is written before the close.
    QCOMPARE(Standard("Doc_HTTP_Server_IP"), kAbsent);
    QCOMPARE(Standard("Doc_HTTP_Server_PORT"), kAbsent);
    QCOMPARE(Standard("Doc_HTTP_Server_IP_SSL"), kAbsent);
    QCOMPARE(Standard("Doc_HTTP_Server_PORT_SSL"), kAbsent);
    QCOMPARE(Sql("Password"), kAbsent);
    // The show went back to the standard section.
    QCOMPARE(m_bench->store->CurrentSection(), "STANDARD");
}

void TConfigFormTest::closingAtOnceStoresTheDefaults() {
    TConfigForm& form = Show();
    ClickClose();
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(Standard("Doc_HTTP_Server_IP"), "127.0.0.1");
    QCOMPARE(Standard("Doc_HTTP_Server_PORT"), "80");
    QCOMPARE(Standard("Doc_HTTP_Server_IP_SSL"), "127.0.0.1");
    QCOMPARE(Standard("Doc_HTTP_Server_PORT_SSL"), "443");
    QCOMPARE(Standard("Doc_HTTP_UseSSL"), "0");
    QCOMPARE(Standard("Doc_HTTP_Server_ENABLED"), "0");
    QCOMPARE(Standard("Doc_HTTP_Server_serve_files"), "0");
    QCOMPARE(Standard("Doc_HTTP_Server_root_folder"), "");
    QCOMPARE(Standard("Doc_DATA_Server_root_folder"), "");
    QCOMPARE(Sql("Username"), "");
    // Even an empty password is stored scrambled, so the stored text is not empty.
    QCOMPARE(Sql("Password"), "z2");
    QCOMPARE(Sql("Database"), "");
    QCOMPARE(Sql("Servername"), "");
    QCOMPARE(Sql("Split_Document_Blob"), "0");
    QCOMPARE(Sql("Use_Document_Blob"), "0");
    // The base close stored the position too; the thread is back in STANDARD.
    QCOMPARE(Standard("ConfigForm_SIZED"), "0");
    QCOMPARE(m_bench->store->CurrentSection(), "STANDARD");
    QVERIFY(m_bench->messages.isEmpty());
    QVERIFY(m_bench->errors.isEmpty());

    // The account went into FIRMA_SQL, not into STANDARD.
    QCOMPARE(Standard("Username"), kAbsent);
    QCOMPARE(Standard("Password"), kAbsent);
}

void TConfigFormTest::roundTripOfEveryField() {
    TConfigForm& form = Show();
    Edit("ipadresse")->setText("192.168.1.10");
    Edit("port")->setText("8080");
    Edit("sslipadresse")->setText("0.0.0.0");
    // A negative port passes StrToInt and is stored exactly as typed.
    Edit("sslport")->setText("-8443");
    Check("SSLserver")->setChecked(true);
    Check("StartServer")->setChecked(true);
    Check("WebServer")->setChecked(true);
    Edit("RootFolder")->setText("/srv/www");
    Edit("DataDocRoot")->setText("/srv/data/dokument æøå");
    Edit("tenar")->setText("db.firma.no");
    Edit("brukar")->setText("kontor");
    Edit("passord")->setText("Hemmeleg1");
    Edit("database")->setText("kvernstad");
    Check("blob")->setChecked(true);
    Check("split")->setChecked(true);
    QVERIFY(form.OkClick());
    QVERIFY(!form.isVisible());

    QCOMPARE(Standard("Doc_HTTP_Server_IP"), "192.168.1.10");
    QCOMPARE(Standard("Doc_HTTP_Server_PORT"), "8080");
    QCOMPARE(Standard("Doc_HTTP_Server_IP_SSL"), "0.0.0.0");
    QCOMPARE(Standard("Doc_HTTP_Server_PORT_SSL"), "-8443");
    QCOMPARE(Standard("Doc_HTTP_UseSSL"), "1");
    QCOMPARE(Standard("Doc_HTTP_Server_ENABLED"), "1");
    QCOMPARE(Standard("Doc_HTTP_Server_serve_files"), "1");
    // Folders as typed: no separator added.
    QCOMPARE(Standard("Doc_HTTP_Server_root_folder"), "/srv/www");
    QCOMPARE(Standard("Doc_DATA_Server_root_folder"), "/srv/data/dokument æøå");
    QCOMPARE(Sql("Servername"), "db.firma.no");
    QCOMPARE(Sql("Username"), "kontor");
    QCOMPARE(Sql("Password"), QString::fromStdString(tavlesrv::ScramblePassword("Hemmeleg1")));
    QCOMPARE(Sql("Database"), "kvernstad");
    QCOMPARE(Sql("Use_Document_Blob"), "1");
    QCOMPARE(Sql("Split_Document_Blob"), "1");

    // Through the file and back into a new window.
    QVERIFY(m_bench->store->UpdateFile());
    m_form.reset();
    m_bench->store->OpenSettings(m_bench->dir.folder() + "solbrekk.ini");
    Show();
    QCOMPARE(Edit("ipadresse")->text(), "192.168.1.10");
    QCOMPARE(Edit("port")->text(), "8080");
    QCOMPARE(Edit("sslipadresse")->text(), "0.0.0.0");
    QCOMPARE(Edit("sslport")->text(), "-8443");
    QCOMPARE(Edit("RootFolder")->text(), "/srv/www");
    QCOMPARE(Edit("DataDocRoot")->text(), "/srv/data/dokument æøå");
    QCOMPARE(Edit("tenar")->text(), "db.firma.no");
    QCOMPARE(Edit("brukar")->text(), "kontor");
    QCOMPARE(Edit("passord")->text(), "Hemmeleg1");
    QCOMPARE(Edit("database")->text(), "kvernstad");
    for (const char* name : kChecks) QVERIFY2(Check(name)->isChecked(), name);

    // And back off.
    for (const char* name : kChecks) Check(name)->setChecked(false);
    QVERIFY(m_form->OkClick());
    for (const char* key :
         {"Doc_HTTP_UseSSL", "Doc_HTTP_Server_ENABLED", "Doc_HTTP_Server_serve_files"})
        QCOMPARE(Standard(key), "0");
    QCOMPARE(Sql("Use_Document_Blob"), "0");
    QCOMPARE(Sql("Split_Document_Blob"), "0");
}

void TConfigFormTest::passwordIsStoredScrambled() {
    m_bench->store->WriteString("FIRMA_SQL", "Password", "plain");
    TConfigForm& form = Show();
    // A password written in plain text still shows (and works).
    QCOMPARE(Edit("passord")->text(), "plain");

    Edit("passord")->clear();
    QTest::keyClicks(Edit("passord"), "abc");
    QVERIFY(form.OkClick());
    QCOMPARE(Sql("Password"), "zbdf2");
    // Checked twice: against the fixed expected text and against ScramblePassword itself.
    QCOMPARE(Sql("Password"), QString::fromStdString(tavlesrv::ScramblePassword("abc")));

    form.ShowSettings();
    QCOMPARE(Edit("passord")->text(), "abc");
    Edit("passord")->setText("Sæl");
    QVERIFY(form.OkClick());
    QCOMPARE(Sql("Password"), QString::fromStdString(tavlesrv::ScramblePassword("Sæl")));
    // The stored password is never the plain text.
    QVERIFY(Sql("Password") != "Sæl");
    form.ShowSettings();
    QCOMPARE(Edit("passord")->text(), "Sæl");
}

void TConfigFormTest::badPortKeepsTheDialogOpen_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    for (const char* field : {"port", "sslport"})
        for (const char* text : {"abc", "8080 ", "", "12x", " 80", "2147483648", "0x50"})
            QTest::addRow("%s '%s'", field, text) << field << text;
}

void TConfigFormTest::badPortKeepsTheDialogOpen() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    TConfigForm& form = Show();
    Edit("ipadresse")->setText("10.0.0.1");
    Edit("sslipadresse")->setText("10.0.0.2");
    // findChild needs the name as 8-bit text.
    Edit(field.toLatin1().constData())->setText(text);
    Check("StartServer")->setChecked(true);
    Edit("brukar")->setText("kontor");

    ClickClose();
    // There must be exactly one error, carrying the text as typed.
    QCOMPARE(m_bench->errors,
             QStringList{QString("'%1' is not a valid integer value").arg(text)});
    QVERIFY(m_bench->messages.isEmpty());
    QVERIFY(form.isVisible());
    // The steps before the conversion are written, the later ones are not.
    QCOMPARE(Standard("Doc_HTTP_Server_IP"), "10.0.0.1");
    // Saving stops at the first bad conversion. With port bad, only the IP is written. With
    // sslport bad, the IP, the port and the SSL IP are written, but the SSL port and everything
    // after it are not.
    if (field == "port") {
        QCOMPARE(Standard("Doc_HTTP_Server_PORT"), kAbsent);
        QCOMPARE(Standard("Doc_HTTP_Server_IP_SSL"), kAbsent);
    } else {
        QCOMPARE(Standard("Doc_HTTP_Server_PORT"), "80");
        QCOMPARE(Standard("Doc_HTTP_Server_IP_SSL"), "10.0.0.2");
    }
    QCOMPARE(Standard("Doc_HTTP_Server_PORT_SSL"), kAbsent);
    QCOMPARE(Standard("Doc_HTTP_Server_ENABLED"), kAbsent);
    QCOMPARE(Standard("Doc_HTTP_Server_root_folder"), kAbsent);
    QCOMPARE(Sql("Username"), kAbsent);
    QCOMPARE(Sql("Password"), kAbsent);
    // Not closed: the position was not saved either.
    QCOMPARE(Standard("ConfigForm_LEFT"), kAbsent);
    QCOMPARE(m_bench->store->CurrentSection(), "STANDARD");

    // Corrected, the close goes through.
    Edit(field.toLatin1().constData())->setText("8081");
    ClickClose();
    QTRY_VERIFY(!form.isVisible());
    // Still one error: the second close raised none.
    QCOMPARE(m_bench->errors.size(), 1);
    QCOMPARE(Standard(field == "port" ? "Doc_HTTP_Server_PORT" : "Doc_HTTP_Server_PORT_SSL"),
             "8081");
    QCOMPARE(Standard("Doc_HTTP_Server_ENABLED"), "1");
    QCOMPARE(Sql("Username"), "kontor");
}

// Without a hook of the program's own, the conversion error is the toolkit's error box.
void TConfigFormTest::badPortShowsTheToolkitsErrorBox() {
    DialogContext context = m_bench->Context();
    // With no showError hook, the form falls back to a QMessageBox.
    context.showError = nullptr;
    m_form = std::make_unique<TConfigForm>(context);
    m_form->ShowSettings();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    Edit("port")->setText("8080 ");

    auto seen = std::make_shared<QMessageBox::Icon>(QMessageBox::NoIcon);
    auto text = std::make_shared<QString>();
    // The poll is parented to the form, so it is deleted with it even if no box ever shows.
    auto* poll = new QTimer(m_form.get());
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, poll, [poll, seen, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll->stop();
        *seen = box->icon();
        *text = box->text();
        // Clicking Ok ends the box's modal loop, which is running inside OkClick.
        box->button(QMessageBox::Ok)->click();
    });
    poll->start();
    // Bounded: a modal window the poll does not answer is closed, so the test fails instead
    // of hanging.
    QTimer::singleShot(20000, m_form.get(), [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // OkClick shows the box and returns false only after the poll has answered it.
    QVERIFY(!m_form->OkClick());
    QCOMPARE(*seen, QMessageBox::Critical);
    QCOMPARE(*text, "'8080 ' is not a valid integer value");
    QVERIFY(m_form->isVisible());
    QVERIFY(m_bench->messages.isEmpty());
}

void TConfigFormTest::strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("80") << "80" << true << 80;
    QTest::newRow("leading zeros") << "0080" << true << 80;
    QTest::newRow("plus") << "+443" << true << 443;
    QTest::newRow("minus") << "-1" << true << -1;
    QTest::newRow("zero") << "0" << true << 0;
    // Hex takes a "$" prefix. Without it ("1F" below) the text is rejected.
    QTest::newRow("hex") << "$1F" << true << 31;
    QTest::newRow("hex lower") << "$ff" << true << 255;
    QTest::newRow("minus hex") << "-$10" << true << -16;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    // The literal is built as long long and then narrowed, because 2147483648 does not fit in an
    // int.
    QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("above max") << "2147483648" << false << 0;
    QTest::newRow("below min") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("two signs") << "--1" << false << 0;
    QTest::newRow("trailing blank") << "8080 " << false << 0;
    QTest::newRow("leading blank") << " 8080" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("digits then letters") << "12x" << false << 0;
    QTest::newRow("hex without dollar") << "1F" << false << 0;
    QTest::newRow("decimal point") << "80.0" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    // Only ASCII digits count; other scripts' digits are rejected.
    QTest::newRow("arabic digits") << QString::fromUtf8("٨٠") << false << 0;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("８０") << false << 0;
}

void TConfigFormTest::strToInt() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<int> result = TConfigForm::StrToInt(text);
    QCOMPARE(result.has_value(), valid);
    if (valid) QCOMPARE(*result, value);
    // The message is built the same way for any text, valid or not.
    QCOMPARE(TConfigForm::InvalidIntegerMessage(text),
             "'" + text + "' is not a valid integer value");
}

void TConfigFormTest::everyCloseSaves() {
    TConfigForm& form = Show();
    Edit("port")->setText("81");
    // A plain close() saves the same way a click on the close picture does, and returns true.
    QVERIFY(form.close());
    QCOMPARE(Standard("Doc_HTTP_Server_PORT"), "81");
    QCOMPARE(Standard("ConfigForm_SIZED"), "0");

    // A bad port refuses the plain close too.
    form.ShowSettings();
    Edit("port")->setText("x");
    // A bad port refuses the plain close: close() returns false and nothing later is written.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QCOMPARE(m_bench->errors, QStringList{"'x' is not a valid integer value"});
    QCOMPARE(Standard("Doc_HTTP_Server_PORT"), "81");
}

void TConfigFormTest::showingAgainReloads() {
    TConfigForm& form = Show();
    QVERIFY(form.OkClick());
    m_bench->store->PutSetting("Doc_HTTP_Server_PORT", "9000");
    m_bench->store->WriteString("FIRMA_SQL", "Username", "ny");
    // The form is hidden here, so showing it again rereads the store.
    form.ShowSettings();
    QCOMPARE(Edit("port")->text(), "9000");
    QCOMPARE(Edit("brukar")->text(), "ny");
    // Already open: shown again without reloading what is being edited.
    Edit("port")->setText("9001");
    // The form is already visible, so showing it again keeps the edited text.
    form.ShowSettings();
    QCOMPARE(Edit("port")->text(), "9001");
}

void TConfigFormTest::startServerOnlyWritesTheKey() {
    int activations = 0;
    TfmHTTPServerMain::Options options;
    options.activate = [&activations] {
        ++activations;
        return true;
    };
    // The hook builds the form through Show, so m_form is the dialog the main window opened.
    options.openSettings = [this] { Show(); };
    TfmHTTPServerMain window(m_bench->Context(), std::move(options));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(activations, 1);

    // The settings picture opens the dialog.
    QTest::mouseClick(window.SetupImage(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(m_form && m_form->isVisible());
    QVERIFY(!m_form->isModal());
    Check("StartServer")->setChecked(true);
    ClickClose();
    QTRY_VERIFY(!m_form->isVisible());
    QCOMPARE(Standard("Doc_HTTP_Server_ENABLED"), "1");
    QCoreApplication::processEvents();
    // After pending events are processed, activations is still 1: saving StartServer only writes
    // the key and does not start the server.
    QCOMPARE(activations, 1);
    QVERIFY(window.StartKnapp()->isChecked() == false);
}

void TConfigFormTest::firmaoppsettOpensCompanySetupModally() {
    TConfigForm& form = Show();
    m_bench->store->PutSetting("Firma_Navn", "Kvernstad AS");
    auto seen = std::make_shared<QString>();
    auto dialog = std::make_shared<QPointer<QWidget>>();
    auto modal = std::make_shared<bool>(false);
    // The answer is queued before the click, because the company dialog runs its own modal loop
    // inside mouseClick and the action must run in that loop.
    WhenModalShown("OppsettDialog", [seen, dialog, modal](QWidget* window) {
        *dialog = window;
        *modal = window->windowModality() == Qt::ApplicationModal &&
                 QApplication::activeModalWidget() == window;
        *seen = window->findChild<QLineEdit*>("bNavn")->text();
        window->findChild<QLineEdit*>("bNavn")->setText("Kvernstad Mølle AS");
        QTest::mouseClick(window->findChild<QLabel*>("CloseImage"), Qt::LeftButton, {},
                          QPoint(20, 15));
    });
    // This returns only after the modal company dialog has closed.
    QTest::mouseClick(form.SpeedButton1(), Qt::LeftButton);
    QCOMPARE(*seen, "Kvernstad AS");
    QVERIFY(*modal);
    // Freed when it closed.
    QVERIFY(dialog->isNull());
    QCOMPARE(Standard("Firma_Navn"), "Kvernstad Mølle AS");
    QCOMPARE(Standard("Firma_NoVAT"), "0");
    // The settings dialog is still open.
    QVERIFY(form.isVisible());
}

void TConfigFormTest::programEndsWhileTheDialogIsOpen_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("storedPort");
    for (const bool bySignal : {false, true}) {
        const char* how = bySignal ? "end signal" : "main window closed";
        QTest::addRow("%s, port valid", how) << bySignal << QString("8081") << QString("8081");
        // Four rows: each way of ending, with a valid port and with a bad one.
        QTest::addRow("%s, port not an integer", how) << bySignal << QString("8080 ") << kAbsent;
    }
}

void TConfigFormTest::programEndsWhileTheDialogIsOpen() {
    QFETCH(bool, bySignal);
    QFETCH(QString, portText);
    QFETCH(QString, storedPort);
    TfmHTTPServerMain::Options options;
    options.askYesNo = [](const QString&, bool) { return true; };
    TfmHTTPServerMain window(m_bench->Context(), std::move(options));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TConfigForm& form = Show();
    // As the program makes it: only the main window ends the program.
    form.setAttribute(Qt::WA_QuitOnClose, false);
    Edit("ipadresse")->setText("10.0.0.1");
    Edit("port")->setText(portText);

    // Set only when the event loop goes on after the end was asked for.
    bool keptRunning = false;
    QObject guard;
    // A zero-delay timer runs once the event loop below has started.
    QTimer::singleShot(0, &guard, [&] {
        if (bySignal) {
            window.EndBySignal();
            QApplication::quit();
        } else {
            window.close();
        }
        // This queued call runs only if the loop keeps going after the end was asked for; it
        // records that fact and then forces the loop to exit.
        QMetaObject::invokeMethod(
            &guard,
            [&] {
                keptRunning = form.isVisible();
                QCoreApplication::exit(1);
            },
            Qt::QueuedConnection);
    });
    QApplication::exec();
    QVERIFY(!keptRunning);
    QVERIFY(!window.isVisible());
    QVERIFY(!form.isVisible());
    // What could be saved is saved; nobody is asked about the rest.
    QCOMPARE(Standard("Doc_HTTP_Server_IP"), "10.0.0.1");
    // With a bad port, saving stops before the port and no error box is shown.
    QCOMPARE(Standard("Doc_HTTP_Server_PORT"), storedPort);
    QVERIFY(m_bench->messages.isEmpty());
    QVERIFY(m_bench->errors.isEmpty());
}

void TConfigFormTest::minimisedDialogComesBackAsItWas() {
    TConfigForm& form = Show();
    Edit("brukar")->setText("kari");
    form.showMinimized();
    QTRY_VERIFY(form.isMinimized());
    form.ShowSettings();
    // QTRY because the window leaves the minimised state asynchronously.
    QTRY_VERIFY(!form.isMinimized());
    QVERIFY(form.isVisible());
    QCOMPARE(Edit("brukar")->text(), "kari");
}

QTEST_MAIN(TConfigFormTest)
#include "TConfigFormTest.moc"
