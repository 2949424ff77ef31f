#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "base/LogSink.h"
#include "net/FtpTransfer.h"
#include "ui/frame/DialogContext.h"

class QLabel;
class QProgressBar;
class QStatusBar;

namespace tavlesrv {

// The FTP transfer window: the file name, a progress bar and a status bar (bytes moved,
// connection state) while SendFil or HentFil runs on the FTP profile.
class TFTPform : public QWidget, public FtpView {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 420;
    static constexpr int kDesignHeight = 120;

    struct Options {
        // The "FTP: " lines; null: the program's log.
        LogSink log;
        // Runs the profile dialog (caption, kind); null: none.
        std::function<void(const std::string& caption, const std::string& kind)>
            showServerSettings;
        // CA certificates for FTPS; empty: the system's.
        std::string caBundle;
    };

    TFTPform(const DialogContext& context, Options options, QWidget* parent = nullptr);
    explicit TFTPform(const DialogContext& context, QWidget* parent = nullptr);

    // The error number of the transfer (0 on success).
    int SendFil(const std::string& localFile);
    int HentFil(const std::string& localFile);

    void ShowTransfer(const std::string& caption) override;
    void SetFileName(const std::string& name) override;
    void SetMaximum(std::int64_t bytes) override;
    void SetProgress(std::int64_t bytes) override;
    void SetConnected(bool connected) override;
    void CloseTransfer() override;

    QLabel* FtpFil() const { return m_ftpfil; }
    QProgressBar* ProgressBar1() const { return m_progressBar1; }
    QStatusBar* StatusBar1() const { return m_statusBar1; }
    QLabel* BytesPanel() const { return m_bytesPanel; }
    QLabel* StatePanel() const { return m_statePanel; }

private:
    FtpTransfer Transfer();

    DialogContext m_context;
    Options m_options;
    QLabel* m_ftpfil = nullptr;
    QProgressBar* m_progressBar1 = nullptr;
    QStatusBar* m_statusBar1 = nullptr;
    QLabel* m_bytesPanel = nullptr;
    QLabel* m_statePanel = nullptr;
    std::int64_t m_maximum = 0;
    QElapsedTimer m_sinceRepaint;
};

}  // namespace tavlesrv
