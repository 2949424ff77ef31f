/*
 * Edits the mail account in a tabbed modal dialog. The constructor builds four pages, picks a port
 * prober (borrowed through Options or owned), and loads the stored MailSettings once. After that
 * the controls are the only state. Each program-driven show fills empty identity fields with
 * defaults from the Options callbacks. Each close, with no cancel path, collects every control
 * through Values() and saves it, including pages hidden by SetReceivePagesVisible. The Test
 * buttons turn the typed port into an int and call the prober.
 */
#include "ui/net/TfmSetup.h"


#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "base/Environment.h"
#include "settings/SettingsSectionGuard.h"
#include "ui/frame/AsteriskPasswordStyle.h"
#include "ui/frame/ModalDialog.h"
#include "ui/net/TIPTestForm.h"

namespace tavlesrv {

namespace {

// Shorthand for the many std::string to QString conversions below.
QString Q(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QCheckBox* Box(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

TfmSetup::TfmSetup(const DialogContext& context, QWidget* parent)
    : TfmSetup(context, Options{}, parent) {}

TfmSetup::TfmSetup(const DialogContext& context, Options options, QWidget* parent)
    : TDialogForm("fmSetup", context, QSize(kDesignWidth, kDesignHeight), parent),
      m_options(std::move(options)) {
    SetHeaderText(kHeader);
    setWindowTitle(kHeader);
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(12, 6, 12, 12);
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName("PageControl1");
    layout->addWidget(m_pages);
    // Tabs are added in the same order as the Page enum (Address 0, Receive 1, Send 2, Options 3).
    // PageShown and SetReceivePagesVisible use these enum values as tab indices, so reordering the
    // calls here breaks both.
    const auto page = [&](const char* name, const char* caption) {
        auto* widget = new QWidget(m_pages);
        widget->setObjectName(name);
        m_pages->addTab(widget, caption);
        return widget;
    };
    BuildAddressPage(page("AdressePage", "Adresse"));
    BuildReceivePage(page("MottaPage", "Motta"));
    BuildSendPage(page("SendePage", "Sende"));
    BuildOptionsPage(page("InstillingerPage", "Instillinger"));
    connect(m_pages, &QTabWidget::currentChanged, this, &TfmSetup::PageShown);

    // m_ipTest is always usable afterwards. A borrowed form is not owned; otherwise m_ownIpTest
    // owns the fallback and frees it with the dialog.
    if (m_options.ipTestForm) {
        m_ipTest = m_options.ipTestForm;
    } else {
        m_ownIpTest = std::make_unique<TIPTestForm>();
        m_ipTest = m_ownIpTest.get();
    }
    // Load runs only here, so reopening the same instance shows what the controls last held, not a
    // fresh read of the settings.
    Load(LoadMailSettings(m_context.settings));
}

TfmSetup::~TfmSetup() = default;

void TfmSetup::BuildAddressPage(QWidget* page) {
    auto* form = new QFormLayout(page);
    m_email = Edit(page, "Email");
    form->addRow("&E-postadresse", m_email);
    m_eNavn = Edit(page, "eNavn");
    form->addRow("Visningsnamn", m_eNavn);
}

void TfmSetup::BuildReceivePage(QWidget* page) {
    auto* form = new QFormLayout(page);
    m_popServer = Edit(page, "POPServer");
    form->addRow("&Inngående epost server (POP)", m_popServer);
    m_account = Edit(page, "Account");
    form->addRow("&Brukernavn", m_account);
    m_password = Edit(page, "Password");
    AsteriskPasswordStyle::Mask(m_password);
    form->addRow("&Passord", m_password);
    auto* portRow = new QHBoxLayout;
    m_popPort = Edit(page, "PopPort");
    portRow->addWidget(m_popPort);
    m_ssl = Box(page, "SSL", "SSL");
    portRow->addWidget(m_ssl);
    m_popTest = new QPushButton("Test", page);
    m_popTest->setObjectName("PopTest");
    portRow->addWidget(m_popTest);
    form->addRow("Port", portRow);
    // Only a user click emits clicked. The setChecked call in Load leaves a stored port untouched,
    // while toggling SSL by hand overwrites any typed port with the standard one.
    connect(m_ssl, &QCheckBox::clicked, this,
            [this](bool on) { m_popPort->setText(on ? kPop3SslPort : kPop3Port); });
    connect(m_popTest, &QPushButton::clicked, this, &TfmSetup::TestPop);
}

void TfmSetup::BuildSendPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    m_internSmtp = new QRadioButton("&Utgående epostserver (SMTP)", page);
    m_internSmtp->setObjectName("InternSMTP");
    layout->addWidget(m_internSmtp);

    m_smtpPanel = new QWidget(page);
    m_smtpPanel->setObjectName("SMTPPanel");
    auto* smtp = new QFormLayout(m_smtpPanel);
    m_smtpServer = Edit(m_smtpPanel, "SMTPServer");
    smtp->addRow("Server", m_smtpServer);
    auto* portRow = new QHBoxLayout;
    m_smtpPort = Edit(m_smtpPanel, "SMTPport");
    portRow->addWidget(m_smtpPort);
    m_smtpTest = new QPushButton("Test", m_smtpPanel);
    m_smtpTest->setObjectName("SmtpTest");
    portRow->addWidget(m_smtpTest);
    smtp->addRow("Port", portRow);
    m_cLogSmtp = Box(m_smtpPanel, "cLogSMTP", "Logg SMTP hendelser");
    smtp->addRow(QString(), m_cLogSmtp);
    m_authType = new QComboBox(m_smtpPanel);
    m_authType->setObjectName("cboAuthType");
    m_authType->addItems({"Ingen pålogging", "Enkel pålogging"});
    smtp->addRow("Pålogging", m_authType);
    layout->addWidget(m_smtpPanel);

    m_accountPanel = new QWidget(page);
    m_accountPanel->setObjectName("AccountPanel");
    auto* account = new QFormLayout(m_accountPanel);
    m_edtAccount = Edit(m_accountPanel, "edtAccount");
    account->addRow("&Brukernamn", m_edtAccount);
    m_edtPassword = Edit(m_accountPanel, "edtPassword");
    AsteriskPasswordStyle::Mask(m_edtPassword);
    account->addRow("&Passord", m_edtPassword);
    // Starts hidden. Only RadioClick shows it, and only when a login type other than "Ingen
    // pålogging" is selected and the internal SMTP option is chosen.
    m_accountPanel->hide();
    layout->addWidget(m_accountPanel);

    // Both radio buttons share the page as parent, so Qt's auto-exclusivity keeps exactly one
    // checked once either is set.
    m_eksternSmtp = new QRadioButton("Bruk epostprogram til sending", page);
    m_eksternSmtp->setObjectName("EksternSMTP");
    layout->addWidget(m_eksternSmtp);
    m_mailProgram = new QComboBox(page);
    m_mailProgram->setObjectName("eMailProgramName");
    // Editable, so a program name missing from MailProgramNames can be typed, and Load can restore
    // such a name through setCurrentText.
    m_mailProgram->setEditable(true);
    for (const std::string& name : MailProgramNames()) m_mailProgram->addItem(Q(name));
    layout->addWidget(m_mailProgram);
    layout->addStretch(1);

    connect(m_internSmtp, &QRadioButton::clicked, this, &TfmSetup::RadioClick);
    connect(m_eksternSmtp, &QRadioButton::clicked, this, &TfmSetup::RadioClick);
    connect(m_smtpTest, &QPushButton::clicked, this, &TfmSetup::TestSmtp);
}

void TfmSetup::BuildOptionsPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    m_cNye = Box(page, "cNye", "Se etter nye meldinger ved oppstart");
    layout->addWidget(m_cNye);
    auto* scheduleRow = new QHBoxLayout;
    m_cSchedule = Box(page, "cSchedule", "Se etter nye meldinger hvert");
    scheduleRow->addWidget(m_cSchedule);
    m_eMinutt = Edit(page, "eMinutt");
    m_eMinutt->setMaximumWidth(60);
    scheduleRow->addWidget(m_eMinutt);
    scheduleRow->addWidget(new QLabel("minutt", page));
    scheduleRow->addStretch(1);
    layout->addLayout(scheduleRow);
    m_cListe = Box(page, "cListe", "Vis meldingsliste ved oppstart");
    layout->addWidget(m_cListe);
    m_cHide = Box(page, "cHide", "Skjul vindu hvis det ikke er post");
    layout->addWidget(m_cHide);
    m_cBeep = Box(page, "cBeep", "Spill av en lyd");
    layout->addWidget(m_cBeep);
    m_cVismelding = Box(page, "cVismelding", "Vis meldingstatus");
    layout->addWidget(m_cVismelding);
    m_visNyListe = Box(page, "VisNyListe", "Vis meldingslisten");
    layout->addWidget(m_visNyListe);
    layout->addStretch(1);
}

void TfmSetup::Load(const MailSettings& mail) {
    m_popServer->setText(Q(mail.popServer));
    m_account->setText(Q(mail.popUser));
    m_password->setText(Q(mail.popPassword));
    m_popPort->setText(Q(mail.popPort));
    m_ssl->setChecked(mail.popSsl);
    m_cNye->setChecked(mail.startupCheck);
    m_cSchedule->setChecked(mail.scheduler);
    m_eMinutt->setText(Q(mail.scheduleMinutes));
    m_cListe->setChecked(mail.showList);
    m_cHide->setChecked(mail.hideWindow);
    m_cBeep->setChecked(mail.beepOnMail);
    m_cVismelding->setChecked(mail.showOnNew);
    m_visNyListe->setChecked(mail.showListOnNew);
    m_eksternSmtp->setChecked(mail.externalProgram);
    // Both radios are set explicitly so one is checked even before any click.
    m_internSmtp->setChecked(!mail.externalProgram);
    m_mailProgram->setCurrentText(Q(mail.mailProgram));
    m_mailProgram->setVisible(mail.externalProgram);
    m_smtpServer->setText(Q(mail.smtpServer));
    m_smtpPort->setText(Q(mail.smtpPort));
    m_edtAccount->setText(Q(mail.smtpUser));
    m_edtPassword->setText(Q(mail.smtpPassword));
    // Only a stored value of 1 selects "Enkel pålogging". Any other value, such as 2 or -1, shows
    // index 0, and Values() then writes 0 back on close.
    m_authType->setCurrentIndex(mail.smtpAuthenticationType == 1 ? 1 : 0);
    m_cLogSmtp->setChecked(mail.logSmtp);
    m_email->setText(Q(mail.personalEmail));
    m_eNavn->setText(Q(mail.emailName));
}

MailSettings TfmSetup::Values() const {
    MailSettings mail;
    mail.popServer = m_popServer->text().toStdString();
    mail.popUser = m_account->text().toStdString();
    mail.popPassword = m_password->text().toStdString();
    mail.popPort = m_popPort->text().toStdString();
    mail.popSsl = m_ssl->isChecked();
    mail.startupCheck = m_cNye->isChecked();
    mail.scheduler = m_cSchedule->isChecked();
    mail.scheduleMinutes = m_eMinutt->text().toStdString();
    mail.showList = m_cListe->isChecked();
    mail.hideWindow = m_cHide->isChecked();
    mail.beepOnMail = m_cBeep->isChecked();
    mail.showOnNew = m_cVismelding->isChecked();
    mail.showListOnNew = m_visNyListe->isChecked();
    // The internal radio is not read. Because the two are exclusive, externalProgram being false
    // means internal SMTP.
    mail.externalProgram = m_eksternSmtp->isChecked();
    mail.mailProgram = m_mailProgram->currentText().toStdString();
    mail.smtpServer = m_smtpServer->text().toStdString();
    mail.smtpPort = m_smtpPort->text().toStdString();
    mail.smtpUser = m_edtAccount->text().toStdString();
    mail.smtpPassword = m_edtPassword->text().toStdString();
    mail.smtpAuthenticationType = m_authType->currentIndex();
    mail.logSmtp = m_cLogSmtp->isChecked();
    mail.personalEmail = m_email->text().toStdString();
    mail.emailName = m_eNavn->text().toStdString();
    return mail;
}

std::string TfmSetup::DatabaseHost() const {
    // An Options callback overrides the settings lookup. Otherwise Servername is read while the
    // FIRMA_SQL section guard is alive, and the guard's scope ends with this function.
    if (m_options.databaseHost) return m_options.databaseHost();
    const SettingsSectionGuard section(m_context.settings, "FIRMA_SQL");
    return m_context.settings.GetSetting("Servername");
}

void TfmSetup::FormShow() {
    // Fetched on every show, since both the incoming server default and the address field may need
    // it.
    const std::string email = m_options.userEmail ? m_options.userEmail() : std::string();
    // Each default below applies only to an empty field, so stored or typed values always win.
    // DatabaseHost is consulted only when the POP server is empty.
    if (m_account->text().isEmpty())
        m_account->setText(
            Q(m_options.currentUser ? m_options.currentUser() : Environment().userName()));
    if (m_popServer->text().isEmpty())
        m_popServer->setText(Q(DefaultIncomingServer(DatabaseHost(), email)));
    if (m_email->text().isEmpty()) m_email->setText(Q(email));
    // The shared user information's full name: nothing in this program sets it, so the
    // field stays empty unless one is given.
    if (m_eNavn->text().isEmpty() && m_options.userFullName)
        m_eNavn->setText(Q(m_options.userFullName()));
}

void TfmSetup::RadioClick() {
    const bool external = m_eksternSmtp->isChecked();
    m_smtpPanel->setVisible(!external);
    m_mailProgram->setVisible(external);
    // Recomputes all three visibilities from the radio state and the current login type. Hidden
    // controls keep their values and are still saved.
    m_accountPanel->setVisible(m_authType->currentIndex() > 0 && !external);
}

void TfmSetup::PageShown(int index) {
    // Runs on every tab change. Arriving at the Send page with no SMTP server proposes the POP
    // server, for example "mail.x" copied into an empty SMTP field.
    if (index == SendPage && m_smtpServer->text().isEmpty())
        m_smtpServer->setText(m_popServer->text());
}

bool TfmSetup::PortNumber(const QLineEdit* field, int& port) {
    bool ok = false;
    // Leading and trailing spaces are trimmed, so " 995 " gives 995. Empty text, letters such as
    // "99x", or values beyond int range fail, and the error shows the untrimmed text.
    port = field->text().trimmed().toInt(&ok);
    if (!ok) ShowError(QString("'%1' is not a valid integer value").arg(field->text()));
    return ok;
}

void TfmSetup::TestPop() {
    int port = 0;
    if (!PortNumber(m_popPort, port)) return;
    // The probe's result is not used here; unlike TestSmtp, the POP button keeps its colour.
    m_ipTest->Probe(m_popServer->text().toStdString(), port, true, m_options.probeTimeout);
}

void TfmSetup::TestSmtp() {
    int port = 0;
    if (!PortNumber(m_smtpPort, port)) return;
    const int result =
        m_ipTest->Probe(m_smtpServer->text().toStdString(), port, true, m_options.probeTimeout);
    QPalette palette = m_smtpTest->palette();
    // A result of -1 colours the button text kFailedColor and any other result kReachedColor. The
    // palette persists until the next test.
    palette.setColor(QPalette::ButtonText, result == -1 ? kFailedColor : kReachedColor);
    m_smtpTest->setPalette(palette);
}

void TfmSetup::SetReceivePagesVisible(bool visible) {
    // Only the tabs are hidden. Load and Values still cover their controls, so their stored values
    // survive the round trip.
    m_pages->setTabVisible(ReceivePage, visible);
    m_pages->setTabVisible(OptionsPage, visible);
}

void TfmSetup::showEvent(QShowEvent* event) {
    TDialogForm::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfmSetup::FormClose() {
    // The base close runs first, then every control is saved unconditionally.
    TDialogForm::FormClose();
    SaveMailSettings(m_context.settings, Values());
}

void TfmSetup::ShowModal() { RunModal(); }

void TfmSetup::ShowMailSetup(const DialogContext& context, bool showReceivePages) {
    ShowMailSetup(context, showReceivePages, Options{});
}

void TfmSetup::ShowMailSetup(const DialogContext& context, bool showReceivePages, Options options) {
    // Heap-allocated without a parent; ShowModalThenDelete runs it modally and frees it. Page
    // visibility must be set before that call, while the dialog is not yet shown.
    auto* dialog = new TfmSetup(context, std::move(options));
    dialog->SetReceivePagesVisible(showReceivePages);
    ShowModalThenDelete(dialog);
}

}  // namespace tavlesrv
