/*
 * Tests the server profile dialog, which keeps one settings section per kind, named
 * SERVER-SETTING-<kind>. Values typed into the modal dialog are stored on close: the port comes
 * from the kind when none is typed, and the password is stored scrambled. After saving, the store
 * must be back in the STANDARD section. Showing the dialog reads the profile and unscrambles the
 * password. A double-click on the password field toggles between masked and plain text, and each
 * new opening starts masked again.
 */
#include "ui/net/TServerOppsettForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStyle>
#include <QtTest>

#include "settings/PasswordScrambler.h"
#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"

using tavlesrv::ScramblePassword;
using tavlesrv::TServerOppsettForm;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::WhenModalShown;

class TServerOppsettFormTest : public QObject {
    Q_OBJECT

private slots:
    void closingStoresTheProfileWithTheKindsPort();
    void showingReadsTheProfile();
    void doubleClickShowsThePassword();
};

void TServerOppsettFormTest::closingStoresTheProfileWithTheKindsPort() {
    DialogTestBench bench;
    TServerOppsettForm form(bench.Context());
    // ShowServerSettings runs the dialog modally, so the fields can only be filled from this
    // handler; the close() at the end is what triggers storing.
    WhenModalShown("ServerOppsettForm", [](QWidget* window) {
        auto* dialog = static_cast<TServerOppsettForm*>(window);
        dialog->ServerEdit()->setText("rdp.firma.no");
        dialog->UserEdit()->setText("kari");
        dialog->PasswordEdit()->setText("hemmeleg");
        dialog->SslBox()->setChecked(true);
        dialog->close();
    });
    form.ShowServerSettings("Oppsett RDP", "RDP");
    QCOMPARE(form.HeaderText(), QString("Oppsett RDP"));
    auto& store = *bench.store;
    QCOMPARE(store.ReadString("SERVER-SETTING-RDP", "server", ""), std::string("rdp.firma.no"));
    // No port was typed, so the "RDP" kind supplies 3389.
    QCOMPARE(store.ReadString("SERVER-SETTING-RDP", "port", ""), std::string("3389"));
    // The store holds the scrambled form, so the test compares against ScramblePassword of the
    // typed text, not the plain text.
    QCOMPARE(store.ReadString("SERVER-SETTING-RDP", "password", ""), ScramblePassword("hemmeleg"));
    QVERIFY(store.ReadBool("SERVER-SETTING-RDP", "SSL", false));
    // Saving switches to the profile section, so this checks that the store is left in STANDARD
    // afterwards.
    QCOMPARE(store.CurrentSection(), std::string("STANDARD"));
}

void TServerOppsettFormTest::showingReadsTheProfile() {
    DialogTestBench bench;
    bench.store->WriteString("SERVER-SETTING-FTP", "server", "ftp.firma.no");
    bench.store->WriteString("SERVER-SETTING-FTP", "password", ScramblePassword("løyndom"));
    bench.store->WriteString("SERVER-SETTING-FTP", "port", "2121");
    TServerOppsettForm form(bench.Context());
    // The kind chooses which section is read; the fields are loaded when the form is shown, so it
    // must be set before show().
    form.SetKind("FTP");
    form.show();
    QCOMPARE(form.ServerEdit()->text(), QString("ftp.firma.no"));
    QCOMPARE(form.PasswordEdit()->text(), QString("løyndom"));
    QCOMPARE(form.PasswordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(form.PortEdit()->text(), QString("2121"));
    form.close();
}

void TServerOppsettFormTest::doubleClickShowsThePassword() {
    DialogTestBench bench;
    TServerOppsettForm form(bench.Context());
    form.show();
    // The first double-click reveals the password; the second masks it again.
    QTest::mouseDClick(form.PasswordEdit(), Qt::LeftButton);
    QCOMPARE(form.PasswordEdit()->echoMode(), QLineEdit::Normal);
    QTest::mouseDClick(form.PasswordEdit(), Qt::LeftButton);
    QCOMPARE(form.PasswordEdit()->echoMode(), QLineEdit::Password);
    // "*" for each character, as in the settings dialog.
    QCOMPARE(form.PasswordEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter,
                                                     nullptr, form.PasswordEdit()),
             int('*'));
    // Revealed and closed: masked again at the next opening.
    QTest::mouseDClick(form.PasswordEdit(), Qt::LeftButton);
    // The field is left revealed before closing, to prove that the next show() masks it again.
    QCOMPARE(form.PasswordEdit()->echoMode(), QLineEdit::Normal);
    form.close();
    form.show();
    QCOMPARE(form.PasswordEdit()->echoMode(), QLineEdit::Password);
    form.close();
}

QTEST_MAIN(TServerOppsettFormTest)
#include "TServerOppsettFormTest.moc"
