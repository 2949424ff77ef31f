/*
 * Runs the server's main window: a read-only log view, START and STOP buttons, and a button and a
 * context menu that clear the view. Log lines from any thread go through ViewLine into m_queue,
 * and a timer on the window thread drains them in batches into the view. The buttons store
 * Doc_HTTP_Server_ENABLED and call the activate option, but their checked states follow only
 * ListenerStateChanged, which queues itself onto the window thread when called from elsewhere.
 * Handler exceptions become a queued error box, and closing asks a yes/no question unless
 * EndBySignal began it.
 */
#include "ui/TfmHTTPServerMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "ui/QuestionDialogs.h"

namespace tavlesrv {

namespace {

const QString kMakerNotice = QString::fromUtf8("\u00a9 Solbrekk AS");
const QString kVersionText = "Versjon 11.80 - 3450  06.04.2026";

// A 14-pixel disc on a transparent background; the 1.5-pixel inset keeps the antialiased 1-pixel
// outline, drawn in a darker shade of the fill, inside the pixmap.
QPixmap Disc(const QColor& color) {
    constexpr int kSize = 14;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(150), 1));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1.5, 1.5, kSize - 3, kSize - 3));
    return pixmap;
}

QToolButton* SpeedButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setFixedSize(151, 41);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

}  // namespace

TfmHTTPServerMain::TfmHTTPServerMain(const DialogContext& context, Options options, QWidget* parent)
    : TDialogSizeableForm("fmHTTPServerMain", context, QSize(kClientWidth, kClientHeight), parent),
      m_options(std::move(options)) {
    // The layout must exist before FormCreate, whose SetButtons touches the START and STOP
    // buttons.
    BuildServerLayout();
    FormCreate();
}

// The server that calls in from other threads is gone before the window (see the entry).
TfmHTTPServerMain::~TfmHTTPServerMain() = default;

QString TfmHTTPServerMain::Caption() { return "Kvernstad Zodizudaravar 1.02 " + kMakerNotice; }

QString TfmHTTPServerMain::TitleLine() {
    return "Solbrekk Zodizudaravar " + kMakerNotice + "  " + kVersionText;
}

void TfmHTTPServerMain::BuildServerLayout() {
    auto* column = new QVBoxLayout(ClientArea());
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    m_logMemo = new QPlainTextEdit(ClientArea());
    m_logMemo->setObjectName("LogMemo");
    m_logMemo->setReadOnly(true);
    m_logMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_logMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Old lines leave the view; the log file keeps them all.
    m_logMemo->setMaximumBlockCount(kViewLineLimit);
    m_logMemo->setUndoRedoEnabled(false);
    QFont memoFont("Segoe UI Light");
    memoFont.setPixelSize(13);
    m_logMemo->setFont(memoFont);
    column->addWidget(m_logMemo, 1);

    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName("PopupMenu1");
    m_slettloggvindu1 = m_popupMenu1->addAction("Slett loggvindu");
    m_slettloggvindu1->setObjectName("Slettloggvindu1");
    // The menu entry and the SLETT LOGG button both end in Slettloggvindu1Click.
    connect(m_slettloggvindu1, &QAction::triggered, this, [this] { Slettloggvindu1Click(); });
    m_logMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the request position is in viewport coordinates, so it is mapped from the
    // viewport.
    connect(m_logMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_popupMenu1->popup(m_logMemo->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_startKnapp = SpeedButton("StartKnapp", "START", ClientArea());
    m_startKnapp->setIcon(Disc(QColor(0x20, 0xB0, 0x20)));
    // Checkable so the pressed state can show whether the listener runs; SetButtons sets it.
    m_startKnapp->setCheckable(true);
    m_stoppKnapp = SpeedButton("SToppKnapp", "STOP", ClientArea());
    m_stoppKnapp->setIcon(Disc(QColor(0xD0, 0x20, 0x20)));
    m_stoppKnapp->setCheckable(true);
    // Not checkable: clearing the view says nothing about the listener.
    m_speedButton1 = SpeedButton("SpeedButton1", "SLETT LOGG", ClientArea());
    buttons->addWidget(m_startKnapp);
    buttons->addWidget(m_stoppKnapp);
    buttons->addStretch(1);
    buttons->addWidget(m_speedButton1);
    column->addLayout(buttons);

    connect(m_startKnapp, &QToolButton::clicked, this, [this] { StartKnappClick(); });
    connect(m_stoppKnapp, &QToolButton::clicked, this, [this] { SToppKnappClick(); });
    connect(m_speedButton1, &QToolButton::clicked, this, [this] { Slettloggvindu1Click(); });

    m_drainTimer = new QTimer(this);
    m_drainTimer->setObjectName("ViewDrainTimer");
    m_drainTimer->setInterval(kDrainIntervalMs);
    connect(m_drainTimer, &QTimer::timeout, this, [this] { DrainViewLines(); });
    // Started here, so lines are drained from construction on, shown or not.
    m_drainTimer->start();
}

void TfmHTTPServerMain::FormCreate() {
    setWindowTitle(Caption());
    SetHeaderText(TitleLine());
    SetButtons(false);
}

void TfmHTTPServerMain::showEvent(QShowEvent* event) {
    TDialogSizeableForm::showEvent(event);
    // A window coming back from the task bar is not shown anew.
    if (!event->spontaneous()) FormShow();
}

void TfmHTTPServerMain::FormShow() {
    RunHandler([this] { Activate(); });
}

void TfmHTTPServerMain::Activate() {
    if (m_options.activate) m_options.activate();
}

// Only std::exception is caught; its text is shown through the queued ShowError, so the handler's
// caller goes on.
void TfmHTTPServerMain::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

void TfmHTTPServerMain::SwitchListener(bool on) {
    // The click has toggled the pressed button; only the listener decides the states.
    SetButtons(m_listenerActive);
    RunHandler([this, on] {
        // The setting is stored before Activate, which runs the activate option.
        m_context.settings.PutSettingBool("Doc_HTTP_Server_ENABLED", on);
        Activate();
    });
}

void TfmHTTPServerMain::StartKnappClick() { SwitchListener(true); }

void TfmHTTPServerMain::SToppKnappClick() { SwitchListener(false); }

void TfmHTTPServerMain::Slettloggvindu1Click() { m_logMemo->clear(); }

void TfmHTTPServerMain::SettingsClicked() {
    if (m_options.openSettings) RunHandler(m_options.openSettings);
}

void TfmHTTPServerMain::SetButtons(bool active) {
    // Kept so SwitchListener can put back the last known state after a click.
    m_listenerActive = active;
    m_startKnapp->setChecked(active);
    m_stoppKnapp->setChecked(!active);
}

void TfmHTTPServerMain::ViewLine(std::string line) {
    // The mirror gets the line before it is moved into the queue.
    if (m_options.mirror) m_options.mirror->ViewLine(line);
    m_queue.Push(std::move(line));
}

void TfmHTTPServerMain::DrainViewLines() {
    ServerViewQueue::Batch batch = m_queue.TakeAll();
    // The dropped count of the batch is not used here.
    if (batch.lines.empty()) return;
    // Only the lines the view can keep are built at all.
    const std::size_t first =
        batch.lines.size() > kViewLineLimit ? batch.lines.size() - kViewLineLimit : 0;
    QString text;
    for (std::size_t i = first; i < batch.lines.size(); ++i) {
        // Separators only between lines, since appendPlainText starts a new paragraph for the
        // whole text.
        if (i != first) text += u'\n';
        text += QString::fromStdString(batch.lines[i]);
    }
    // One edit for the whole batch; the view follows the end only when it was there.
    m_logMemo->appendPlainText(text);
}

void TfmHTTPServerMain::ListenerStateChanged(bool active) {
    if (m_options.mirror) m_options.mirror->ListenerStateChanged(active);
    // Widgets are changed only on the window thread: a direct call there, otherwise queued to it.
    if (QThread::currentThread() == thread())
        SetButtons(active);
    else
        QMetaObject::invokeMethod(
            this, [this, active] { SetButtons(active); }, Qt::QueuedConnection);
}

void TfmHTTPServerMain::ShowError(std::string text) {
    // Always later: a message box inside an activation would run a nested event loop there.
    QMetaObject::invokeMethod(
        this, [this, message = QString::fromStdString(text)] { ShowErrorBox(message); },
        Qt::QueuedConnection);
}

void TfmHTTPServerMain::ShowErrorBox(const QString& text) {
    // A showMessage given in the context replaces the message box.
    if (m_context.showMessage)
        m_context.showMessage(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

void TfmHTTPServerMain::RestoreCursor() {
    // Many connections ending at once make one cursor change.
    if (m_cursorPending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_cursorPending = false;
            setCursor(Qt::ArrowCursor);
        },
        Qt::QueuedConnection);
}

void TfmHTTPServerMain::EndBySignal() {
    // Set before close so closeEvent skips the question.
    m_endingBySignal = true;
    close();
}

bool TfmHTTPServerMain::FormCloseQuery() {
    const QString question = kCloseQuestion;
    // An askYesNo option replaces the dialog; otherwise the question comes with yes preselected.
    if (m_options.askYesNo) return m_options.askYesNo(question, true);
    AskYesNoTimeout();
    return AskYesNo(m_context, question, true);
}

void TfmHTTPServerMain::closeEvent(QCloseEvent* event) {
    if (!m_endingBySignal) {
        // A second close while the question is open waits for its answer.
        if (m_asking) {
            event->ignore();
            return;
        }
        m_asking = true;
        const bool yes = FormCloseQuery();
        m_asking = false;
        // An end signal during the question ends the program all the same.
        if (!yes && !m_endingBySignal) {
            event->ignore();
            return;
        }
    }
    // Reached after a yes or by signal; the base class then handles the close.
    TDialogSizeableForm::closeEvent(event);
}

}  // namespace tavlesrv
