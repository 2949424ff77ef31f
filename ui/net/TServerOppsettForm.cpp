/*
 * Edits one server profile, chosen by a kind string, in a modal dialog. The constructor builds the
 * fields in a form layout, and ShowServerSettings sets the caption and kind before running the
 * dialog. Each program-driven show reloads the fields from the settings for that kind, and each
 * close writes them back. A double-click on the password field toggles its masking.
 */
#include "ui/net/TServerOppsettForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

#include "net/ServerProfile.h"

#include "ui/frame/AsteriskPasswordStyle.h"

namespace tavlesrv {

TServerOppsettForm::TServerOppsettForm(const DialogContext& context, QWidget* parent)
    : TDialogForm("ServerOppsettForm", context, QSize(kDesignWidth, kDesignHeight), parent) {
    SetHeaderText(kHeader);
    setWindowTitle(kHeader);
    auto* form = new QFormLayout(ClientArea());
    form->setContentsMargins(24, 12, 24, 16);
    // Adds a labelled row and names the field. The fields are created in display order, which Qt's
    // default focus chain also follows.
    const auto edit = [&](const char* name, const char* label) {
        auto* field = new QLineEdit(ClientArea());
        field->setObjectName(name);
        form->addRow(label, field);
        return field;
    };
    m_name = edit("NameEdit", "Navn:");
    m_server = edit("ServerEdit", "Server:");
    m_folder = edit("FolderEdit", "Mappe:");
    m_user = edit("UserEdit", "Brukernavn:");
    m_password = edit("PasswordEdit", "Passord:");
    AsteriskPasswordStyle::Mask(m_password);
    // The filter goes to this dialog, so eventFilter below sees the password field's
    // double-clicks.
    m_password->installEventFilter(this);
    m_port = edit("PortEdit", "Port:");
    m_ssl = new QCheckBox("SSL", ClientArea());
    m_ssl->setObjectName("SSL");
    form->addRow(QString(), m_ssl);
}

TServerOppsettForm::~TServerOppsettForm() = default;

void TServerOppsettForm::ShowServerSettings(const QString& caption, const std::string& kind) {
    SetHeaderText(caption);
    setWindowTitle(caption);
    // The kind must be set before RunModal, because the show it triggers runs FormShow, which
    // reads the profile for m_kind.
    m_kind = kind;
    RunModal();
}

void TServerOppsettForm::showEvent(QShowEvent* event) {
    TDialogForm::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window.
    // Skipping them keeps unsaved edits from being replaced by the stored profile.
    if (!event->spontaneous()) FormShow();
}

void TServerOppsettForm::FormShow() {
    // A password revealed last time is masked again at each opening.
    m_password->setEchoMode(QLineEdit::Password);
    const ServerProfile profile = ReadServerProfile(m_context.settings, m_kind);
    m_name->setText(QString::fromStdString(profile.name));
    m_server->setText(QString::fromStdString(profile.server));
    m_folder->setText(QString::fromStdString(profile.folder));
    m_user->setText(QString::fromStdString(profile.username));
    m_password->setText(QString::fromStdString(profile.password));
    m_port->setText(QString::fromStdString(profile.port));
    m_ssl->setChecked(profile.ssl);
}

void TServerOppsettForm::FormClose() {
    TDialogForm::FormClose();
    ServerProfile profile;
    profile.name = m_name->text().toStdString();
    profile.server = m_server->text().toStdString();
    profile.folder = m_folder->text().toStdString();
    profile.username = m_user->text().toStdString();
    profile.password = m_password->text().toStdString();
    profile.port = m_port->text().toStdString();
    profile.ssl = m_ssl->isChecked();
    WriteServerProfile(m_context.settings, m_kind, profile);
    // The profile handed to WriteServerProfile carries the typed port, even when it is empty. Only
    // the field is refilled with the kind's default.
    m_port->setText(
        QString::fromStdString(profile.port.empty() ? DefaultServerPort(m_kind) : profile.port));
}

bool TServerOppsettForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_password && event->type() == QEvent::MouseButtonDblClick) {
        m_password->setEchoMode(m_password->echoMode() == QLineEdit::Password
                                    ? QLineEdit::Normal
                                    : QLineEdit::Password);
        // Returning true consumes the double-click, so the line edit does not also select a word.
        return true;
    }
    return TDialogForm::eventFilter(watched, event);
}

}  // namespace tavlesrv
