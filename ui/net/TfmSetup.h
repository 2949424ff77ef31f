#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "net/MailSettings.h"
#include "ui/frame/TDialogForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavlesrv {

class TIPTestForm;

// The mail account setup ("Oppsett epost"): address, incoming (POP3) and outgoing (SMTP)
// server or an external mail program, and the mail checker's options, in the sections
// Email, Pop3 and Smtp. Read when made, stored whenever it closes (there is no cancel).
class TfmSetup : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 620;
    static constexpr int kDesignHeight = 470;
    static constexpr const char* kHeader = "Oppsett epost";
    static inline const QColor kFailedColor{255, 0, 0};
    static inline const QColor kReachedColor{0, 128, 0};

    struct Options {
        // The shared user information; null: none known.
        std::function<std::string()> userEmail;
        // The shared user information's full name; null: none (empty).
        std::function<std::string()> userFullName;
        // null: the login name.
        std::function<std::string()> currentUser;
        // The package's database host; null: FIRMA_SQL's Servername.
        std::function<std::string()> databaseHost;
        // The check window; null: one of the dialog's own.
        TIPTestForm* ipTestForm = nullptr;
        // Zero: the system's connect time-out.
        std::chrono::milliseconds probeTimeout = std::chrono::milliseconds::zero();
    };

    TfmSetup(const DialogContext& context, Options options, QWidget* parent = nullptr);
    explicit TfmSetup(const DialogContext& context, QWidget* parent = nullptr);
    ~TfmSetup() override;

    // A fresh dialog, run modally and freed; the pages "Motta" and "Instillinger" only
    // when asked (their values are loaded and stored all the same).
    static void ShowMailSetup(const DialogContext& context, bool showReceivePages);
    static void ShowMailSetup(const DialogContext& context, bool showReceivePages, Options options);
    void ShowModal();
    void SetReceivePagesVisible(bool visible);

    // The values the controls hold now.
    MailSettings Values() const;

    QTabWidget* PageControl() const { return m_pages; }
    QWidget* SmtpPanel() const { return m_smtpPanel; }
    QWidget* AccountPanel() const { return m_accountPanel; }
    QPushButton* PopTestButton() const { return m_popTest; }
    QPushButton* SmtpTestButton() const { return m_smtpTest; }
    TIPTestForm* IpTestForm() const { return m_ipTest; }

    enum Page { AddressPage, ReceivePage, SendPage, OptionsPage };

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;

private:
    void BuildAddressPage(QWidget* page);
    void BuildReceivePage(QWidget* page);
    void BuildSendPage(QWidget* page);
    void BuildOptionsPage(QWidget* page);
    void Load(const MailSettings& mail);
    void FormShow();
    void RadioClick();
    void PageShown(int index);
    void TestPop();
    void TestSmtp();
    // The port field as a whole number; false (and the conversion message) when it is none.
    bool PortNumber(const QLineEdit* field, int& port);
    std::string DatabaseHost() const;

    Options m_options;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_eNavn = nullptr;
    QLineEdit* m_popServer = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_popPort = nullptr;
    QCheckBox* m_ssl = nullptr;
    QPushButton* m_popTest = nullptr;
    QCheckBox* m_cNye = nullptr;
    QCheckBox* m_cSchedule = nullptr;
    QLineEdit* m_eMinutt = nullptr;
    QCheckBox* m_cListe = nullptr;
    QCheckBox* m_cHide = nullptr;
    QCheckBox* m_cBeep = nullptr;
    QCheckBox* m_cVismelding = nullptr;
    QCheckBox* m_visNyListe = nullptr;
    QRadioButton* m_internSmtp = nullptr;
    QRadioButton* m_eksternSmtp = nullptr;
    QComboBox* m_mailProgram = nullptr;
    QWidget* m_smtpPanel = nullptr;
    QLineEdit* m_smtpServer = nullptr;
    QLineEdit* m_smtpPort = nullptr;
    QPushButton* m_smtpTest = nullptr;
    QCheckBox* m_cLogSmtp = nullptr;
    QComboBox* m_authType = nullptr;
    QWidget* m_accountPanel = nullptr;
    QLineEdit* m_edtAccount = nullptr;
    QLineEdit* m_edtPassword = nullptr;
    std::unique_ptr<TIPTestForm> m_ownIpTest;
    TIPTestForm* m_ipTest = nullptr;
};

}  // namespace tavlesrv
