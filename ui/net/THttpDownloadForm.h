#pragma once

#include <QElapsedTimer>
#include <QString>

#include "net/UpdateDownload.h"
#include "ui/frame/TDialogForm.h"

class QLabel;
class QProgressBar;

namespace tavlesrv {

// The download window of the update download: the target file, a progress bar and the
// percentage while one URL is fetched into one file. The close picture aborts a running
// transfer; a double click runs the last transfer again.
class THttpDownloadForm : public TDialogForm, public DownloadView {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 520;
    static constexpr int kDesignHeight = 230;
    static constexpr const char* kCaption = "Laster ned .....";
    static constexpr const char* kHeader = "Laster ned . . . ";

    explicit THttpDownloadForm(const DialogContext& context, QWidget* parent = nullptr);
    ~THttpDownloadForm() override;

    // The downloader whose transfer a double click runs again; null: none.
    void SetDownloader(UpdateDownloader* downloader) { m_downloader = downloader; }

    void BeginTransfer(const std::string& url, const std::string& file) override;
    void SetExpectedSize(std::int64_t size) override;
    bool Progress(std::int64_t done) override;
    void TransferDone(std::int64_t bytes) override;
    void EndTransfer() override;
    void ShowMessage(const std::string& text) override;

    QProgressBar* ProgressBar1() const { return m_progressBar1; }
    QLabel* LPercent() const { return m_lPercent; }
    QLabel* LFileName() const { return m_lFileName; }
    QLabel* Image1() const { return m_image1; }
    bool Cancelled() const { return m_cancelled; }
    // The progress shown now in the bar's units (bytes, or KiB for files past 2 GiB).
    static int BarValue(std::int64_t bytes, std::int64_t size);

protected:
    void CloseImageClick() override;
    void FormActivate() override;
    void hideEvent(QHideEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RestoreCursor();
    void ShowProgress(std::int64_t done);

    QProgressBar* m_progressBar1 = nullptr;
    QLabel* m_lPercent = nullptr;
    QLabel* m_lFileName = nullptr;
    QLabel* m_image1 = nullptr;
    UpdateDownloader* m_downloader = nullptr;
    std::int64_t m_size = 0;
    bool m_cancelled = false;
    bool m_waitCursor = false;
    QElapsedTimer m_sinceRepaint;
    QString m_caption = kCaption;
};

}  // namespace tavlesrv
