#include "ui/net/THttpDownloadForm.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <climits>

#include "base/Version.h"

namespace tavlesrv {

namespace {

// The picture at the right of the header: a downward arrow into a tray.
QPixmap DownloadGlyph(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x55, 0x6B, 0x2F), size / 12.0, Qt::SolidLine, Qt::RoundCap));
    const double mid = size / 2.0;
    painter.drawLine(QPointF(mid, size * 0.15), QPointF(mid, size * 0.65));
    painter.drawLine(QPointF(mid - size * 0.2, size * 0.45), QPointF(mid, size * 0.65));
    painter.drawLine(QPointF(mid + size * 0.2, size * 0.45), QPointF(mid, size * 0.65));
    painter.drawLine(QPointF(size * 0.2, size * 0.82), QPointF(size * 0.8, size * 0.82));
    return pixmap;
}

// How often the window repaints during a transfer: often enough to look live, seldom enough
// that painting never slows the transfer down.
constexpr qint64 kRepaintIntervalMs = 50;

}  // namespace

THttpDownloadForm::THttpDownloadForm(const DialogContext& context, QWidget* parent)
    : TDialogForm("HttpDownloadForm", context, QSize(kDesignWidth, kDesignHeight), parent) {
    setWindowTitle(kCaption);
    SetHeaderText(kHeader);
    m_image1 = new QLabel(Headerpanel());
    m_image1->setObjectName("Image1");
    m_image1->setFixedSize(kHeaderHeight, kHeaderHeight);
    m_image1->setAlignment(Qt::AlignCenter);
    m_image1->setPixmap(DownloadGlyph(36));
    m_image1->installEventFilter(this);
    m_headerLayout->addWidget(m_image1);

    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(20, 10, 20, 20);
    m_lFileName = new QLabel(ClientArea());
    m_lFileName->setObjectName("LFileName");
    m_lFileName->setAlignment(Qt::AlignCenter);
    m_lFileName->setWordWrap(true);
    layout->addWidget(m_lFileName, 1);
    m_progressBar1 = new QProgressBar(ClientArea());
    m_progressBar1->setObjectName("ProgressBar1");
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    layout->addWidget(m_progressBar1);
    m_lPercent = new QLabel("0%", ClientArea());
    m_lPercent->setObjectName("LPercent");
    m_lPercent->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lPercent);
}

THttpDownloadForm::~THttpDownloadForm() { RestoreCursor(); }

int THttpDownloadForm::BarValue(std::int64_t bytes, std::int64_t size) {
    // The bar counts in int: files past its range count in KiB.
    if (size > INT_MAX) bytes /= 1024;
    return static_cast<int>(std::min<std::int64_t>(bytes, INT_MAX));
}

void THttpDownloadForm::BeginTransfer(const std::string&, const std::string& file) {
    m_caption = QString("Brinvok %1/64 (%2)").arg(kVersion, kBuildNumber);
    setWindowTitle(m_caption);
    m_cancelled = false;
    m_size = 0;
    show();
    m_lFileName->setText(QString::fromStdString(file));
    m_lPercent->setText("0%");
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_lFileName->repaint();
    m_lPercent->repaint();
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    m_sinceRepaint.start();
}

void THttpDownloadForm::SetExpectedSize(std::int64_t size) {
    m_size = size;
    m_progressBar1->setRange(0, BarValue(size, size));
}

void THttpDownloadForm::ShowProgress(std::int64_t done) {
    // Without an announced size the bar has no end: it shows movement, not a share.
    if (m_size <= 0 && done > m_progressBar1->maximum()) m_progressBar1->setMaximum(BarValue(done * 2, done * 2));
    m_progressBar1->setValue(BarValue(done, m_size));
    if (m_size > 0) m_lPercent->setText(QString::number(done * 100 / m_size) + "%");
    repaint();
}

bool THttpDownloadForm::Progress(std::int64_t done) {
    const bool finished = m_size > 0 && done >= m_size;
    if (finished || !m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= kRepaintIntervalMs) {
        ShowProgress(done);
        // The close picture and the repaint need the window's messages while the transfer
        // holds the thread.
        QApplication::processEvents();
        m_sinceRepaint.start();
    }
    return !m_cancelled;
}

void THttpDownloadForm::TransferDone(std::int64_t bytes) { ShowProgress(bytes); }

void THttpDownloadForm::FormActivate() {
    TDialogForm::FormActivate();
    // The caption is this window's own, not its header's.
    setWindowTitle(m_caption);
}

void THttpDownloadForm::EndTransfer() {
    RestoreCursor();
    hide();
}

void THttpDownloadForm::ShowMessage(const std::string& text) {
    RestoreCursor();
    ShowCentredMessage(QString::fromStdString(text));
}

void THttpDownloadForm::CloseImageClick() {
    // Closing the window disconnects: a running transfer fails.
    m_cancelled = true;
    TDialogForm::CloseImageClick();
}

void THttpDownloadForm::RestoreCursor() {
    if (!m_waitCursor) return;
    QApplication::restoreOverrideCursor();
    m_waitCursor = false;
}

void THttpDownloadForm::hideEvent(QHideEvent* event) {
    RestoreCursor();
    TDialogForm::hideEvent(event);
}

void THttpDownloadForm::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (m_downloader) m_downloader->RunTransfer();
}

bool THttpDownloadForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_image1 && event->type() == QEvent::MouseButtonRelease) {
        close();  // only the window; the transfer goes on
        return true;
    }
    return TDialogForm::eventFilter(watched, event);
}

}  // namespace tavlesrv
