/*
 * Builds and runs the server settings dialog. The constructor lays out two columns of labelled
 * edits and check-box groups. Each show the program asks for refills them from the settings store,
 * and every close writes them back through SaveSettings, whether it comes from OkClick, the close
 * picture or the window system. The database account is read and written inside the FIRMA_SQL
 * section through SettingsSectionGuard, with the password stored scrambled. A port that StrToInt
 * rejects stops the save partway and keeps the window open unless the program is ending.
 */
#include "ui/frame/TConfigForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>
#include <mutex>

#include "settings/PasswordScrambler.h"
#include "settings/SettingsSectionGuard.h"
#include "ui/frame/AsteriskPasswordStyle.h"
#include "ui/frame/TOppsettDialog.h"

namespace tavlesrv {

namespace {

// This section holds the database account; FormShow and SaveSettings both enter it through the
// guard.
constexpr const char* kFirmaSql = "FIRMA_SQL";

QString Text(const std::string& value) { return QString::fromStdString(value); }
std::string Value(const QLineEdit* edit) { return edit->text().toStdString(); }

// A labelled edit: the label above its field (the label's buddy).
QLineEdit* LabelledEdit(const char* name, const QString& label, QWidget* parent, QGridLayout* grid,
                        int row, int column, int columnSpan = 1) {
    auto* caption = new QLabel(label, parent);
    // The label takes the edit's name plus "Label", so both controls can be found by name.
    caption->setObjectName(QString(name) + "Label");
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumHeight(28);
    // Through the buddy, a mnemonic in the label moves focus to the edit.
    caption->setBuddy(edit);
    // Each pair uses two grid rows, caption at row and field at row + 1. Callers step by three (0,
    // 3, 6, 9) and give the row between pairs a minimum height as spacing.
    grid->addWidget(caption, row, column, 1, columnSpan, Qt::AlignBottom);
    grid->addWidget(edit, row + 1, column, 1, columnSpan);
    return edit;
}

QCheckBox* CheckBox(const char* name, const QString& caption, QWidget* parent,
                    QVBoxLayout* column) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    column->addWidget(box);
    return box;
}

// An untitled frame around a group of check boxes.
QVBoxLayout* CheckGroup(const char* name, QWidget* parent, QGroupBox*& group) {
    // The group comes back through the reference so the caller can parent check boxes to it and
    // add it to its own layout.
    group = new QGroupBox(parent);
    group->setObjectName(name);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    return column;
}

}  // namespace

TConfigForm::TConfigForm(const DialogContext& context, QWidget* parent)
    : TConfigForm(context, Options{}, parent) {}

TConfigForm::TConfigForm(const DialogContext& context, Options options, QWidget* parent)
    : TDialogForm("ConfigForm", context, QSize(kClientWidth, kClientHeight), parent),
      m_options(std::move(options)) {
    setWindowTitle(kCaption);
    SetHeaderText(kHeader);
    // The controls must exist before any show, because FormShow writes into them.
    BuildConfigLayout();
    // Once the main window has closed, the program asks every window to close before it
    // ends; a refusal here would keep it running with no main window.
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [this] { m_programEnding = true; });
}

// Lays out two equally stretched columns: the server fields and checks on the left, and the
// database account, its checks and the company button on the right.
void TConfigForm::BuildConfigLayout() {
    QWidget* area = ClientArea();
    auto* columns = new QHBoxLayout(area);
    columns->setContentsMargins(24, 8, 24, 16);
    columns->setSpacing(40);

    // Left: the server.
    auto* server = new QVBoxLayout;
    server->setSpacing(12);
    auto* serverGrid = new QGridLayout;
    serverGrid->setHorizontalSpacing(12);
    serverGrid->setVerticalSpacing(2);
    // The address column gets three parts of the width to the port column's one.
    serverGrid->setColumnStretch(0, 3);
    serverGrid->setColumnStretch(1, 1);
    m_ipadresse = LabelledEdit("ipadresse", "Lytt på IP-adresse:", area, serverGrid, 0, 0);
    m_port = LabelledEdit("port", "Lytt på port nr:", area, serverGrid, 0, 1);
    serverGrid->setRowMinimumHeight(2, 8);
    m_sslipadresse = LabelledEdit("sslipadresse", "SSL-adresse:", area, serverGrid, 3, 0);
    m_sslport = LabelledEdit("sslport", "SSL-port", area, serverGrid, 3, 1);
    serverGrid->setRowMinimumHeight(5, 8);
    // The root folder fields span both columns, so long paths stay readable.
    m_rootFolder = LabelledEdit("RootFolder", "Rotmappe til HTTP-tenar (statiske filer):", area,
                                serverGrid, 6, 0, 2);
    serverGrid->setRowMinimumHeight(8, 8);
    m_dataDocRoot =
        LabelledEdit("DataDocRoot", "Rotmappe til dokumenttenar:", area, serverGrid, 9, 0, 2);
    server->addLayout(serverGrid);

    // CheckGroup sets this before the check boxes are parented to it.
    QGroupBox* serverChecks = nullptr;
    QVBoxLayout* serverBoxes = CheckGroup("ServerGroup", area, serverChecks);
    m_sslServer = CheckBox("SSLserver", "Bruk SSL", serverChecks, serverBoxes);
    m_startServer = CheckBox("StartServer", "Start tenar ved oppstart", serverChecks, serverBoxes);
    m_webServer = CheckBox("WebServer", "HTTP-tenar", serverChecks, serverBoxes);
    server->addWidget(serverChecks);
    server->addStretch(1);
    columns->addLayout(server, 1);

    // Right: the database account, and the company setup below it.
    auto* database = new QVBoxLayout;
    database->setSpacing(12);
    auto* databaseGrid = new QGridLayout;
    databaseGrid->setVerticalSpacing(2);
    m_tenar = LabelledEdit("tenar", "Databasetenar:", area, databaseGrid, 0, 0);
    databaseGrid->setRowMinimumHeight(2, 8);
    m_brukar = LabelledEdit("brukar", "Brukarnavn:", area, databaseGrid, 3, 0);
    databaseGrid->setRowMinimumHeight(5, 8);
    m_passord = LabelledEdit("passord", "Passord:", area, databaseGrid, 6, 0);
    // "*" for each character, not the platform's bullet.
    AsteriskPasswordStyle::Mask(m_passord);
    databaseGrid->setRowMinimumHeight(8, 8);
    m_database = LabelledEdit("database", "Database:", area, databaseGrid, 9, 0);
    database->addLayout(databaseGrid);

    QGroupBox* databaseChecks = nullptr;
    QVBoxLayout* databaseBoxes = CheckGroup("DatabaseGroup", area, databaseChecks);
    m_blob = CheckBox("blob", "data i egen tabell", databaseChecks, databaseBoxes);
    m_split = CheckBox("split", "Datatabellen er splitta", databaseChecks, databaseBoxes);
    database->addWidget(databaseChecks);
    database->addStretch(1);

    m_speedButton1 = new QToolButton(area);
    m_speedButton1->setObjectName("SpeedButton1");
    m_speedButton1->setText("Firmaoppsett");
    // The button has a fixed size and is aligned right, so it does not stretch with the column.
    m_speedButton1->setFixedSize(151, 41);
    // The click goes through SpeedButton1Click, so an injected handler from Options can replace
    // the company setup.
    connect(m_speedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    database->addWidget(m_speedButton1, 0, Qt::AlignRight);
    columns->addLayout(database, 1);
}

void TConfigForm::ShowSettings() {
    // A minimised dialog comes back as it was, with what was typed in it.
    if (isMinimized())
        showNormal();
    else
        show();
    // show on a window that is already visible sends no show event, so an open window keeps its
    // unsaved text and is only brought to the front here.
    raise();
    activateWindow();
}

void TConfigForm::showEvent(QShowEvent* event) {
    // The base class handles the event first. Only a show the program asked for reloads, since a
    // reload overwrites anything typed but not yet saved.
    TDialogForm::showEvent(event);
    // A window coming back from the task bar is not shown anew.
    if (!event->spontaneous()) FormShow();
}

void TConfigForm::FormShow() {
    SettingsStore& settings = m_context.settings;
    // An empty setting falls back to the displayed default; for example, a missing
    // Doc_HTTP_Server_PORT shows 80. Because every close saves, that default is written on close.
    const auto fill = [&settings](QLineEdit* edit, const char* key, const char* shown) {
        edit->setText(Text(settings.GetSetting(key)));
        if (edit->text().isEmpty()) edit->setText(shown);
    };
    fill(m_ipadresse, "Doc_HTTP_Server_IP", "127.0.0.1");
    fill(m_port, "Doc_HTTP_Server_PORT", "80");
    fill(m_sslipadresse, "Doc_HTTP_Server_IP_SSL", "127.0.0.1");
    fill(m_sslport, "Doc_HTTP_Server_PORT_SSL", "443");

    m_sslServer->setChecked(settings.GetSettingBool("Doc_HTTP_UseSSL"));
    m_startServer->setChecked(settings.GetSettingBool("Doc_HTTP_Server_ENABLED"));
    m_webServer->setChecked(settings.GetSettingBool("Doc_HTTP_Server_serve_files"));

    // The root folders have no default and may stay empty.
    m_rootFolder->setText(Text(settings.GetSetting("Doc_HTTP_Server_root_folder")));
    m_dataDocRoot->setText(Text(settings.GetSetting("Doc_DATA_Server_root_folder")));

    // The guard keeps FIRMA_SQL entered until FormShow returns, so the keys below are read from
    // that section.
    const SettingsSectionGuard section(settings, kFirmaSql);
    m_brukar->setText(Text(settings.GetSetting("Username")));
    // The password is stored scrambled; the edit holds the plain text, drawn as asterisks.
    m_passord->setText(Text(UnscramblePassword(settings.GetSetting("Password"))));
    m_database->setText(Text(settings.GetSetting("Database")));
    m_tenar->setText(Text(settings.GetSetting("Servername")));
    m_split->setChecked(settings.GetSettingBool("Split_Document_Blob"));
    m_blob->setChecked(settings.GetSettingBool("Use_Document_Blob"));
}

// Parses by hand: an optional sign, an optional "$" for hex, then digits only. Blanks, other
// characters and text with nothing after the prefix all give nullopt. For example, "-$1F" gives
// -31, "080" gives 80, and " 80" fails.
std::optional<int> TConfigForm::StrToInt(const QString& text) {
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    int base = 10;
    if (at < text.size() && text[at] == u'$') {
        base = 16;
        ++at;
    }
    // A prefix alone, such as "+", "-" or "$", is not a number.
    if (at == text.size()) return std::nullopt;
    // Negatives get a limit one larger: "-2147483648" passes with limit 2147483648, while
    // "2147483648" is rejected.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    long long value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value never exceeds limit * 16 + 15 before the check and
        // cannot overflow long long. Leading zeros never trip it.
        if (value > limit) return std::nullopt;
    }
    // value is at most the limit here, so the negated or plain result fits in int.
    return static_cast<int>(negative ? -value : value);
}

QString TConfigForm::InvalidIntegerMessage(const QString& text) {
    return QString("'%1' is not a valid integer value").arg(text);
}

bool TConfigForm::PutPort(const char* key, const QLineEdit* edit) {
    const std::optional<int> value = StrToInt(edit->text());
    if (!value) {
        // At the end of the program nobody is left to answer a message box.
        if (!m_programEnding) ShowError(InvalidIntegerMessage(edit->text()));
        return false;
    }
    // Stored as an integer, so "080" is written as 80 and "$50" as 80.
    m_context.settings.PutSettingInt(key, *value);
    return true;
}

// Writes in a fixed order and stops at the first bad port. Keys before it stay written; a bad SSL
// port, for example, leaves the plain address, the plain port and the SSL address saved.
bool TConfigForm::SaveSettings() {
    SettingsStore& settings = m_context.settings;
    settings.PutSetting("Doc_HTTP_Server_IP", Value(m_ipadresse));
    if (!PutPort("Doc_HTTP_Server_PORT", m_port)) return false;
    settings.PutSetting("Doc_HTTP_Server_IP_SSL", Value(m_sslipadresse));
    if (!PutPort("Doc_HTTP_Server_PORT_SSL", m_sslport)) return false;
    settings.PutSettingBool("Doc_HTTP_UseSSL", m_sslServer->isChecked());
    settings.PutSettingBool("Doc_HTTP_Server_ENABLED", m_startServer->isChecked());
    settings.PutSettingBool("Doc_HTTP_Server_serve_files", m_webServer->isChecked());
    settings.PutSetting("Doc_HTTP_Server_root_folder", Value(m_rootFolder));
    settings.PutSetting("Doc_DATA_Server_root_folder", Value(m_dataDocRoot));

    // The section is this thread's own; holding the lock as well lets a request that reads
    // the account see it either before or after the whole change.
    const SettingsSectionGuard section(settings, kFirmaSql);
    // These keys go into FIRMA_SQL while the guard holds the section; the password is scrambled
    // before it is put.
    settings.PutSetting("Username", Value(m_brukar));
    settings.PutSetting("Password", ScramblePassword(Value(m_passord)));
    settings.PutSetting("Database", Value(m_database));
    settings.PutSetting("Servername", Value(m_tenar));
    settings.PutSettingBool("Split_Document_Blob", m_split->isChecked());
    settings.PutSettingBool("Use_Document_Blob", m_blob->isChecked());
    return true;
}

bool TConfigForm::OkClick() {
    if (!SaveSettings()) return false;
    // m_saved tells closeEvent the save is done, so this close neither saves twice nor can be
    // refused. It is cleared afterwards so that a later close saves again.
    m_saved = true;
    close();
    m_saved = false;
    return true;
}

// The close picture saves like OK, so a bad port leaves the window open here too.
void TConfigForm::CloseImageClick() { OkClick(); }

void TConfigForm::closeEvent(QCloseEvent* event) {
    // Every close saves, not only the close picture; a port that is not an integer keeps
    // the window open, except when the program is ending.
    if (!m_saved && isVisible() && !SaveSettings() && !m_programEnding) {
        // Ignoring the event keeps the window open for correction; PutPort has already shown the
        // error.
        event->ignore();
        return;
    }
    // Reached when OkClick has just saved, when the window is hidden and so has nothing shown to
    // save, when the save succeeded, or when the program is ending.
    TDialogForm::closeEvent(event);
}

// The Options handler, when set, replaces ShowCompanySetup, which otherwise receives the context
// and this window.
void TConfigForm::SpeedButton1Click() {
    if (m_options.showCompanySetup)
        m_options.showCompanySetup();
    else
        ShowCompanySetup(m_context, this);
}

}  // namespace tavlesrv
