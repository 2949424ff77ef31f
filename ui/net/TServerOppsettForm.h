#pragma once

#include <QString>
#include <string>

#include "ui/frame/TDialogForm.h"

class QCheckBox;
class QLineEdit;

namespace tavlesrv {

// The server profile dialog ("Oppsett på server"): name, server, folder, user, password,
// port and TLS of one kind of server, kept in the section "SERVER-SETTING-" + kind. Read
// when shown, stored when closed (an empty port takes the kind's default).
class TServerOppsettForm : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 460;
    static constexpr int kDesignHeight = 380;
    static constexpr const char* kHeader = "Oppsett på server";

    explicit TServerOppsettForm(const DialogContext& context, QWidget* parent = nullptr);
    ~TServerOppsettForm() override;

    // Sets the caption and the kind, then runs the dialog modally.
    void ShowServerSettings(const QString& caption, const std::string& kind);
    void SetKind(const std::string& kind) { m_kind = kind; }
    const std::string& Kind() const { return m_kind; }

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* ServerEdit() const { return m_server; }
    QLineEdit* FolderEdit() const { return m_folder; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* PortEdit() const { return m_port; }
    QCheckBox* SslBox() const { return m_ssl; }

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();

    std::string m_kind = "FTP";
    QLineEdit* m_name = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_ssl = nullptr;
};

}  // namespace tavlesrv
