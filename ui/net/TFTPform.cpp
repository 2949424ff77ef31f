/*
 * Transfer window that serves as the FtpView of FtpTransfer. SendFil and HentFil each build a new
 * FtpTransfer that points back at this form. That transfer then drives the form through
 * ShowTransfer, SetFileName, SetMaximum, SetProgress, SetConnected and CloseTransfer. SetMaximum
 * stores m_maximum, which SetProgress reuses, so the bar's value and range use the same units. For
 * the KiB scaling to hold, SetMaximum has to come before SetProgress.
 */
#include "ui/net/TFTPform.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <climits>
#include <utility>

#include "base/LogHook.h"

namespace tavlesrv {

namespace {

// QProgressBar counts in int. When the maximum is past INT_MAX, the count is switched to KiB, and
// this depends on the maximum rather than on bytes, so range and value always agree. Example: a
// maximum of 3221225472 gives a range of 3145728, and 1073741824 bytes done gives 1048576. The
// result is clamped to INT_MAX.
int BarUnits(std::int64_t bytes, std::int64_t maximum) {
    if (maximum > INT_MAX) bytes /= 1024;
    return static_cast<int>(std::min<std::int64_t>(bytes, INT_MAX));
}

}  // namespace

TFTPform::TFTPform(const DialogContext& context, QWidget* parent)
    : TFTPform(context, Options{}, parent) {}

TFTPform::TFTPform(const DialogContext& context, Options options, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_options(std::move(options)) {
    setObjectName("FTPform");
    resize(kDesignWidth, kDesignHeight);
    auto* layout = new QVBoxLayout(this);
    m_ftpfil = new QLabel(this);
    m_ftpfil->setObjectName("ftpfil");
    layout->addWidget(m_ftpfil);
    m_progressBar1 = new QProgressBar(this);
    m_progressBar1->setObjectName("ProgressBar1");
    m_progressBar1->setTextVisible(false);
    layout->addWidget(m_progressBar1);
    m_statusBar1 = new QStatusBar(this);
    m_statusBar1->setObjectName("StatusBar1");
    m_statusBar1->setSizeGripEnabled(false);
    m_bytesPanel = new QLabel("0", m_statusBar1);
    m_statePanel = new QLabel("Klar", m_statusBar1);
    m_statusBar1->addWidget(m_bytesPanel, 1);
    m_statusBar1->addWidget(m_statePanel, 2);
    layout->addWidget(m_statusBar1);
}

// The log falls back to the process-wide sink. settings points into m_context, so the returned
// transfer must not outlive this form.
FtpTransfer TFTPform::Transfer() {
    FtpContext context;
    context.settings = &m_context.settings;
    context.log = m_options.log ? m_options.log : ProcessLogSink();
    context.showServerSettings = m_options.showServerSettings;
    context.view = this;
    context.caBundle = m_options.caBundle;
    return FtpTransfer(std::move(context));
}

// A temporary transfer is used for each call, and its error number is passed straight through.
int TFTPform::SendFil(const std::string& localFile) { return Transfer().SendFil(localFile); }

int TFTPform::HentFil(const std::string& localFile) { return Transfer().HentFil(localFile); }

void TFTPform::ShowTransfer(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
    m_ftpfil->clear();
    show();
}

void TFTPform::SetFileName(const std::string& name) {
    m_ftpfil->setText(QString::fromStdString(name));
    repaint();
}

void TFTPform::SetMaximum(std::int64_t bytes) {
    m_maximum = bytes;
    // Passing bytes as both arguments lets the maximum pick its own scale.
    m_progressBar1->setRange(0, BarUnits(bytes, bytes));
}

void TFTPform::SetProgress(std::int64_t bytes) {
    // Painting a few times a second is live enough and never slows the transfer.
    const bool last = m_maximum > 0 && bytes >= m_maximum;
    // The timer is invalid on the first call, so the first progress always paints.
    if (!last && m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < 50) return;
    m_sinceRepaint.start();
    m_progressBar1->setValue(BarUnits(bytes, m_maximum));
    m_bytesPanel->setText(QString::number(bytes));
    // Pumps paint and other events while the transfer holds the thread, but lets no clicks or keys
    // through mid-transfer.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFTPform::SetConnected(bool connected) {
    // repaint paints at once, because the transfer keeps the event loop from running.
    m_statePanel->setText(connected ? "Tilkoblet" : "Frakoblet");
    repaint();
}

void TFTPform::CloseTransfer() { close(); }

}  // namespace tavlesrv
