#pragma once

#include <QString>
#include <memory>

#include "net/CentralSettings.h"
#include "ui/frame/TDialogForm.h"

class QLabel;

namespace tavlesrv {

// The status window of the settings backup on the central server: it connects, looks up
// the company and transfers the settings, saying what it does in MessageLabel.
class TSQLform : public TDialogForm, public CentralView {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 480;
    static constexpr int kDesignHeight = 220;
    static constexpr const char* kDesignText = "Koplar til Solbrekk, vent litt .....";

    // central: everything but the settings and the view, which the window fills in; an
    // empty log means the program's log.
    TSQLform(const DialogContext& context, CentralContext central, QWidget* parent = nullptr);
    explicit TSQLform(const DialogContext& context, QWidget* parent = nullptr);
    ~TSQLform() override;

    CentralSettings& Central() { return *m_central; }
    bool DownloadSettings() { return m_central->DownloadSettings(); }
    bool UploadSettings() { return m_central->UploadSettings(); }

    bool IsShown() const override { return isVisible(); }
    void ShowWindow() override;
    void ShowStatus(const std::string& text, bool busy) override;
    void SetBusy(bool busy) override;
    bool AskYesNo(const std::string& question) override;
    void ShowMessage(const std::string& text) override;

    QLabel* MessageLabel() const { return m_messageLabel; }
    QLabel* Picture() const { return m_picture; }
    bool Busy() const { return m_busy; }

protected:
    void FormClose() override;

private:
    QLabel* m_picture = nullptr;
    QLabel* m_messageLabel = nullptr;
    std::unique_ptr<CentralSettings> m_central;
    bool m_busy = false;
};

}  // namespace tavlesrv
