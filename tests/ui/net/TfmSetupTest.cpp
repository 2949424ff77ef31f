/*
 * Tests the mail setup dialog, whose pages are address, receive, send and options. Known()
 * supplies fixed user details, so the defaults drawn from them are predictable. The tests cover
 * defaults on empty settings, the SSL port switch, the panels shown by the SMTP radio buttons, and
 * storing on close and reading back. They also cover the SMTP connection test reporting through an
 * injected TIPTestForm, and ShowMailSetup running modally with only some tabs visible. Modal runs
 * are driven through WhenModalShown handlers, which act while the dialog's own loop is running.
 */
#include "ui/net/TfmSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QtTest>

#include "base/TextCodec.h"
#include "settings/PasswordScrambler.h"
#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/net/TIPTestForm.h"

using tavlesrv::ScramblePassword;
using tavlesrv::TIPTestForm;
using tavlesrv::TfmSetup;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::WhenModalShown;

namespace {

TfmSetup::Options Known() {
    TfmSetup::Options options;
    options.userEmail = [] { return std::string("kari@post.no"); };
    options.userFullName = [] { return std::string("Kari Nordmann"); };
    options.currentUser = [] { return std::string("kari"); };
    options.databaseHost = [] { return std::string("localhost"); };
    return options;
}

// Looks a control up by object name and aborts the whole test binary with qFatal if it is missing,
// instead of returning null to the caller.
template <typename T>
T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(name);
    if (!child) qFatal("no control %s", name);
    return child;
}

}  // namespace

class TfmSetupTest : public QObject {
    Q_OBJECT

private slots:
    void emptySettingsGiveDefaults();
    void tickingSslReplacesThePort();
    void radioButtonsDecideWhatIsShown();
    void closingStoresEveryValue();
    void testButtons();
    void menuPanelSeesOnlyAddressAndSend();
    void passwordsShowStarsAndTheNameStartsEmpty();
    void okCanBePressedOverTheModalSetup();
};

void TfmSetupTest::emptySettingsGiveDefaults() {
    DialogTestBench bench;
    TfmSetup setup(bench.Context(), Known());
    setup.show();
    QCOMPARE(Child<QLineEdit>(setup, "PopPort")->text(), QString("110"));
    QCOMPARE(Child<QLineEdit>(setup, "SMTPport")->text(), QString("25"));
    QCOMPARE(Child<QLineEdit>(setup, "Account")->text(), QString("kari"));
    QCOMPARE(Child<QLineEdit>(setup, "POPServer")->text(), QString("post.no"));
    QCOMPARE(Child<QLineEdit>(setup, "Email")->text(), QString("kari@post.no"));
    QCOMPARE(Child<QLineEdit>(setup, "eNavn")->text(), QString("Kari Nordmann"));
    QCOMPARE(Child<QLineEdit>(setup, "SMTPServer")->text(), QString());
    setup.PageControl()->setCurrentIndex(TfmSetup::SendPage);
    QCOMPARE(Child<QLineEdit>(setup, "SMTPServer")->text(), QString("post.no"));
    setup.close();
}

void TfmSetupTest::tickingSslReplacesThePort() {
    DialogTestBench bench;
    TfmSetup setup(bench.Context(), Known());
    setup.show();
    setup.PageControl()->setCurrentIndex(TfmSetup::ReceivePage);
    auto* port = Child<QLineEdit>(setup, "PopPort");
    port->setText("1234");
    // Ticking SSL overwrites the typed 1234 with 995, and unticking gives 110, not the earlier
    // typed value.
    Child<QCheckBox>(setup, "SSL")->click();
    QCOMPARE(port->text(), QString("995"));
    Child<QCheckBox>(setup, "SSL")->click();
    QCOMPARE(port->text(), QString("110"));
    setup.close();
}

void TfmSetupTest::radioButtonsDecideWhatIsShown() {
    DialogTestBench bench;
    // Stored type 1 selects simple sign-in, but the account panel stays hidden until a radio
    // button is clicked.
    bench.store->WriteInteger("Smtp", "SMTPAuthenticationType", 1);
    TfmSetup setup(bench.Context(), Known());
    setup.show();
    setup.PageControl()->setCurrentIndex(TfmSetup::SendPage);
    auto* program = Child<QComboBox>(setup, "eMailProgramName");
    QVERIFY(!program->isVisible());
    // Simple sign-in chosen, but the account fields wait for a radio button.
    QVERIFY(!setup.AccountPanel()->isVisible());
    Child<QRadioButton>(setup, "InternSMTP")->click();
    QVERIFY(setup.AccountPanel()->isVisible());
    QVERIFY(setup.SmtpPanel()->isVisible());
    // The external choice hides both panels and shows the mail program list, which must hold
    // exactly 8 entries.
    Child<QRadioButton>(setup, "EksternSMTP")->click();
    QVERIFY(program->isVisible());
    QVERIFY(!setup.SmtpPanel()->isVisible());
    QVERIFY(!setup.AccountPanel()->isVisible());
    QCOMPARE(program->count(), 8);
    setup.close();
}

void TfmSetupTest::closingStoresEveryValue() {
    DialogTestBench bench;
    {
        // The inner scope destroys the dialog after close(), so every stored value below comes
        // from the close alone.
        TfmSetup setup(bench.Context(), Known());
        setup.show();
        Child<QLineEdit>(setup, "Password")->setText("hemmeleg");
        Child<QLineEdit>(setup, "edtPassword")->setText("smtp-løyndom");
        Child<QCheckBox>(setup, "cBeep")->setChecked(true);
        Child<QLineEdit>(setup, "eMinutt")->setText("15");
        Child<QComboBox>(setup, "cboAuthType")->setCurrentIndex(1);
        setup.close();
    }
    auto& store = *bench.store;
    QCOMPARE(store.ReadString("Pop3", "ServerPassword", ""), ScramblePassword("hemmeleg"));
    // Unlike the POP password above, the SMTP password is stored as typed, without scrambling.
    QCOMPARE(store.ReadString("Smtp", "ServerPassword", ""), std::string("smtp-løyndom"));
    // Untouched fields are stored too, with their defaults: "post.no", port 110 and port 25.
    QCOMPARE(store.ReadString("Pop3", "ServerName", ""), std::string("post.no"));
    QCOMPARE(store.ReadString("Pop3", "Email_Port", ""), std::string("110"));
    QCOMPARE(store.ReadString("Smtp", "SMTP_Port", ""), std::string("25"));
    QCOMPARE(store.ReadString("Pop3", "ScheduleMinutes", ""), std::string("15"));
    QVERIFY(store.ReadBool("Pop3", "BeepOnMail", false));
    QCOMPARE(store.ReadInteger("Smtp", "SMTPAuthenticationType", 0), 1);
    QCOMPARE(store.ReadString("Email", "EmailName", ""), std::string("Kari Nordmann"));
    QCOMPARE(store.CurrentSection(), std::string("STANDARD"));
    // A fresh dialog reads them back.
    TfmSetup again(bench.Context(), Known());
    QCOMPARE(Child<QLineEdit>(again, "Password")->text(), QString("hemmeleg"));
    QCOMPARE(Child<QLineEdit>(again, "eMinutt")->text(), QString("15"));
}

void TfmSetupTest::testButtons() {
    DialogTestBench bench;
    TIPTestForm check;
    TfmSetup::Options options = Known();
    // The injected check form is where the test result is shown, so the test can look at it and
    // press its OK button.
    options.ipTestForm = &check;
    TfmSetup setup(bench.Context(), options);
    setup.show();
    setup.PageControl()->setCurrentIndex(TfmSetup::SendPage);
    Child<QLineEdit>(setup, "SMTPServer")->setText("127.0.0.1");
    Child<QLineEdit>(setup, "SMTPport")->setText("1");
    setup.SmtpTestButton()->click();
    // A failed connection to loopback port 1 turns the test button's text pure red and shows the
    // check form.
    QCOMPARE(setup.SmtpTestButton()->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    QVERIFY(check.isVisible());
    check.OkKnapp()->click();

    // Text that is not an integer is reported through the bench's error list, and no connection
    // check form is shown.
    Child<QLineEdit>(setup, "SMTPport")->setText("to");
    setup.SmtpTestButton()->click();
    QCOMPARE(bench.errors, QStringList{"'to' is not a valid integer value"});
    QVERIFY(!check.isVisible());
    setup.close();
}

void TfmSetupTest::menuPanelSeesOnlyAddressAndSend() {
    DialogTestBench bench;
    bench.store->WriteString("Pop3", "ScheduleMinutes", "30");
    // ShowMailSetup with false must show only the address and send tabs; visibility is checked
    // inside the modal run.
    WhenModalShown("fmSetup", [](QWidget* window) {
        auto* setup = static_cast<TfmSetup*>(window);
        QVERIFY(setup->PageControl()->isTabVisible(TfmSetup::AddressPage));
        QVERIFY(!setup->PageControl()->isTabVisible(TfmSetup::ReceivePage));
        QVERIFY(setup->PageControl()->isTabVisible(TfmSetup::SendPage));
        QVERIFY(!setup->PageControl()->isTabVisible(TfmSetup::OptionsPage));
        setup->close();
    });
    TfmSetup::ShowMailSetup(bench.Context(), false, Known());
    // The hidden pages' values are stored all the same.
    QCOMPARE(bench.store->ReadString("Pop3", "ScheduleMinutes", ""), std::string("30"));
    // The hidden receive page still stores its values: the preset 30 minutes is kept and port 110
    // is written.
    QCOMPARE(bench.store->ReadString("Pop3", "Email_Port", ""), std::string("110"));
}

void TfmSetupTest::passwordsShowStarsAndTheNameStartsEmpty() {
    DialogTestBench bench;
    // Nothing in this program sets the shared user information's full name.
    TfmSetup::Options options = Known();
    // With no full-name provider, the name field must start empty, not fail.
    options.userFullName = nullptr;
    TfmSetup setup(bench.Context(), options);
    setup.show();
    QCOMPARE(Child<QLineEdit>(setup, "eNavn")->text(), QString());
    for (const char* name : {"Password", "edtPassword"}) {
        auto* field = Child<QLineEdit>(setup, name);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // Both password fields must mask with '*', as checked through the style hint.
        QCOMPARE(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field),
                 int('*'));
    }
    setup.close();
}

// The check's failure window comes up over the modal mail setup and takes the input there.
void TfmSetupTest::okCanBePressedOverTheModalSetup() {
    DialogTestBench bench;
    TIPTestForm check;
    TfmSetup::Options options = Known();
    options.ipTestForm = &check;
    bool onTop = false;
    WhenModalShown("fmSetup", [&](QWidget* window) {
        auto* setup = static_cast<TfmSetup*>(window);
        setup->PageControl()->setCurrentIndex(TfmSetup::SendPage);
        Child<QLineEdit>(*setup, "SMTPServer")->setText("127.0.0.1");
        Child<QLineEdit>(*setup, "SMTPport")->setText("1");
        setup->SmtpTestButton()->click();
        // Captured while the setup is still modal: the check form has to be the active modal
        // widget with its OK button visible.
        onTop = QApplication::activeModalWidget() == &check && check.OkKnapp()->isVisible();
        check.OkKnapp()->click();
        setup->close();
    });
    TfmSetup::ShowMailSetup(bench.Context(), false, options);
    QVERIFY(onTop);
    QVERIFY(!check.isVisible());
}

QTEST_MAIN(TfmSetupTest)
#include "TfmSetupTest.moc"
