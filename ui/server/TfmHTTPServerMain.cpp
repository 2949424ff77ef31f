#include "ui/server/TfmHTTPServerMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "base/Clock.h"
#include "base/Version.h"
#include "server/VisitorAddress.h"
#include "ui/server/QrCodePicture.h"
#include "ui/frame/QuestionDialogs.h"

namespace tavlesrv {

namespace {

const QString kMakerNotice = QString::fromUtf8("\u00a9 Solbrekk AS");
const QString kVersionText =
    QString("Versjon %1 - %2  %3").arg(kVersion, kBuildNumber, kReleaseDate);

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

// Room for the view's note on left-out lines, in characters.
constexpr int kNoteRoom = 128;

// The first of the newest lines that fit in maxLines and maxCharacters (a UTF-8 byte is at
// most one character of the view, a line end one more).
std::size_t FirstKept(const std::vector<std::string>& lines, std::size_t maxLines,
                      std::size_t maxCharacters) {
    std::size_t first = lines.size();
    std::size_t characters = 0;
    while (first > 0 && lines.size() - first < maxLines &&
           characters + lines[first - 1].size() + 1 <= maxCharacters) {
        --first;
        characters += lines[first].size() + 1;
    }
    return first;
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
    // Old lines leave the view (TrimView; the log file keeps them all). Not through the
    // document's block limit: it lays out every line it removes.
    m_logMemo->setUndoRedoEnabled(false);
    QFont memoFont("Segoe UI Light");
    memoFont.setPixelSize(13);
    m_logMemo->setFont(memoFont);
    auto* viewRow = new QHBoxLayout;
    viewRow->setSpacing(6);
    viewRow->addWidget(m_logMemo, 1);
    viewRow->addWidget(BuildAddressPanel(), 0, Qt::AlignTop);
    column->addLayout(viewRow, 1);

    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName("PopupMenu1");
    m_slettloggvindu1 = m_popupMenu1->addAction("Slett loggvindu");
    m_slettloggvindu1->setObjectName("Slettloggvindu1");
    connect(m_slettloggvindu1, &QAction::triggered, this, [this] { Slettloggvindu1Click(); });
    m_logMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_logMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_popupMenu1->popup(m_logMemo->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_startKnapp = SpeedButton("StartKnapp", "START", ClientArea());
    m_startKnapp->setIcon(Disc(QColor(0x20, 0xB0, 0x20)));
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
    m_drainTimer->start();
}

QWidget* TfmHTTPServerMain::BuildAddressPanel() {
    m_addressPanel = new QWidget(ClientArea());
    m_addressPanel->setObjectName("AdressePanel");
    m_addressPanel->setFixedWidth(kAddressPanelWidth);
    auto* stack = new QVBoxLayout(m_addressPanel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    m_addressHeading = new QLabel(m_addressPanel);
    m_addressHeading->setObjectName("AdresseOverskrift");
    m_addressHeading->setAlignment(Qt::AlignHCenter);
    m_addressHeading->setWordWrap(true);
    m_addressCode = new QLabel(m_addressPanel);
    m_addressCode->setObjectName("AdresseKode");
    m_addressCode->setAlignment(Qt::AlignHCenter);
    m_addressCode->setToolTip(
        QString::fromUtf8("Skann koden med kameraet på mobilen for å opne dokumenttenaren"));
    m_addressText = new QLabel(m_addressPanel);
    m_addressText->setObjectName("AdresseTekst");
    m_addressText->setAlignment(Qt::AlignHCenter);
    m_addressText->setWordWrap(true);
    // An address from the settings is text, never markup.
    m_addressText->setTextFormat(Qt::PlainText);
    QFont small = m_addressText->font();
    small.setPixelSize(11);
    m_addressText->setFont(small);
    m_addressText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_addressHeading);
    stack->addWidget(m_addressCode);
    stack->addWidget(m_addressText);
    m_addressPanel->hide();
    return m_addressPanel;
}

void TfmHTTPServerMain::ShowVisitorAddress(bool active) {
    const QString address =
        active ? QString::fromStdString(
                     VisitorAddress(ReadListeningSetup(m_context.settings), OwnNetworkAddresses()))
               : QString();
    if (address == m_addressText->text() && m_addressPanel->isHidden() == address.isEmpty()) return;
    const QImage code = QrCodePicture(address, 4);
    // A server bound to loopback cannot be reached from a phone; say so instead of
    // leaving the operator to find out.
    const bool onlyHere = IsLoopbackUrl(address.toStdString());
    m_addressHeading->setText(onlyHere ? QString::fromUtf8("Berre p\u00e5 denne maskina:")
                                       : QString::fromUtf8("Opne p\u00e5 mobilen:"));
    m_addressPanel->setToolTip(
        onlyHere ? QString::fromUtf8("Tenaren lyttar berre p\u00e5 denne maskina. Set ei "
                                     "nettverksadresse (eller ingen) under Oppsett for \u00e5 "
                                     "n\u00e5 han fr\u00e5 mobilen.")
                 : QString());
    m_addressText->setText(address);
    m_addressCode->setPixmap(QPixmap::fromImage(code));
    m_addressPanel->setVisible(!code.isNull());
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
    DrainViewLines();
}

void TfmHTTPServerMain::changeEvent(QEvent* event) {
    TDialogSizeableForm::changeEvent(event);
    // Restored from the task bar: what waited while minimised appears at once.
    if (event->type() == QEvent::WindowStateChange) DrainViewLines();
}

bool TfmHTTPServerMain::ViewCanBeSeen() const {
    return !m_options.headless && isVisible() && !isMinimized();
}

void TfmHTTPServerMain::FormShow() {
    RunHandler([this] { Activate(); });
}

void TfmHTTPServerMain::Activate() {
    // A failed (re)start leaves nothing listening, though the buttons keep their states.
    if (m_options.activate && !m_options.activate()) ShowVisitorAddress(false);
}

void TfmHTTPServerMain::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

void TfmHTTPServerMain::SwitchListener(bool on) {
    // The click has toggled the pressed button; only the listener decides the states.
    SetButtons(m_listenerActive, false);
    RunHandler([this, on] {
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

void TfmHTTPServerMain::SetButtons(bool active, bool listenerChanged) {
    m_listenerActive = active;
    m_startKnapp->setChecked(active);
    m_stoppKnapp->setChecked(!active);
    if (listenerChanged) ShowVisitorAddress(active);
}

void TfmHTTPServerMain::ViewLine(std::string line) {
    if (m_options.mirror) m_options.mirror->ViewLine(line);
    if (m_options.headless) return;
    m_queue.Push(std::move(line));
}

void TfmHTTPServerMain::ViewLines(ViewLineBlock block) {
    if (m_options.headless) {
        if (m_options.mirror) m_options.mirror->ViewLines(std::move(block));
        return;
    }
    if (m_options.mirror) m_options.mirror->ViewLines(block);
    std::vector<std::string> lines;
    lines.reserve(block.Lines());
    for (std::size_t i = 0; i < block.Lines(); ++i) lines.emplace_back(block.Line(i));
    m_queue.PushAll(std::move(lines));
}

void TfmHTTPServerMain::DrainViewLines() {
    // Unseen, the lines wait in the queue, which keeps the newest and counts the rest.
    if (!ViewCanBeSeen()) return;
    ServerViewQueue::Batch batch = m_queue.TakeAll();
    if (batch.lines.empty()) return;
    // Only the newest lines the view can keep are built at all; when lines are left out, a
    // note in their place says how many.
    std::size_t first = FirstKept(batch.lines, kViewLineLimit, kViewTextLimit);
    const bool note = batch.dropped > 0 || first > 0;
    if (note) first = FirstKept(batch.lines, kViewLineLimit - 1, kViewTextLimit - kNoteRoom);
    QString text;
    if (note) {
        text = QString::fromStdString(FormatDateTime(SystemNow()) + "  (0) " +
                                      std::to_string(batch.dropped + first) +
                                      " linjer blei utelatne i loggvindauget; loggfila har alle.");
    }
    for (std::size_t i = first; i < batch.lines.size(); ++i) {
        if (note || i != first) text += u'\n';
        text += QString::fromStdString(batch.lines[i]);
    }
    // One edit for the whole batch; the view follows the end only when it was there.
    m_logMemo->appendPlainText(text);
    TrimView();

    const auto lag = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - batch.waitingSince);
    m_viewStatistics.linesShown += batch.lines.size();
    ++m_viewStatistics.batches;
    m_viewStatistics.largestBatch = std::max(m_viewStatistics.largestBatch, batch.lines.size());
    m_viewStatistics.worstLag = std::max(m_viewStatistics.worstLag, lag);
}

void TfmHTTPServerMain::TrimView() {
    QTextDocument* document = m_logMemo->document();
    const int excessLines = document->blockCount() - kViewLineLimit;
    const int excess = document->characterCount() - kViewTextLimit;
    if (excess <= 0 && excessLines <= 0) return;
    // Whole lines from the top: the excess lines, and through the one holding the last
    // excess character. Found by position, so nothing is laid out on the way.
    QTextBlock next = excessLines > 0 ? document->findBlockByNumber(excessLines) : QTextBlock();
    if (excess > 0) {
        const QTextBlock byText = document->findBlock(excess - 1).next();
        if (!next.isValid() || (byText.isValid() && byText.position() > next.position()))
            next = byText;
    }
    if (!next.isValid()) return;  // never the newest line
    QScrollBar* scroll = m_logMemo->verticalScrollBar();
    const bool atEnd = scroll->value() == scroll->maximum();
    QTextCursor cursor(document);
    cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (atEnd) scroll->setValue(scroll->maximum());
}

void TfmHTTPServerMain::ListenerStateChanged(bool active) {
    if (m_options.mirror) m_options.mirror->ListenerStateChanged(active);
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
    if (m_context.showMessage)
        m_context.showMessage(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

void TfmHTTPServerMain::ShowDatabaseWaitCursor() { AskForCursor(true); }

void TfmHTTPServerMain::RestoreCursor() { AskForCursor(false); }

void TfmHTTPServerMain::AskForCursor(bool databaseWait) {
    m_databaseWaitWanted = databaseWait;
    // Many requests changing it at once make one cursor change, to the last state asked.
    if (m_cursorPending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_cursorPending = false;
            setCursor(m_databaseWaitWanted ? DatabaseWaitShape() : QCursor(Qt::ArrowCursor));
        },
        Qt::QueuedConnection);
}

QCursor TfmHTTPServerMain::DatabaseWaitShape() {
    // An hourglass marked SQL, drawn here so no cursor file is needed.
    constexpr int kSize = 32;
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(QColor(0xF4, 0xE7, 0xB0));
    const QPolygonF glass{QPointF(3, 2),   QPointF(17, 2), QPointF(11, 11),
                          QPointF(17, 20), QPointF(3, 20), QPointF(9, 11)};
    painter.drawPolygon(glass);
    painter.drawLine(QPointF(2, 1.5), QPointF(18, 1.5));
    painter.drawLine(QPointF(2, 20.5), QPointF(18, 20.5));
    QFont font("DejaVu Sans");
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    const QRect label(0, 22, kSize, 10);
    painter.fillRect(label, QColor(0x1E, 0x3A, 0x8A));
    painter.setPen(Qt::white);
    painter.drawText(label, Qt::AlignCenter, "SQL");
    painter.end();
    return QCursor(picture, 10, 11);
}

void TfmHTTPServerMain::EndBySignal() {
    m_endingBySignal = true;
    close();
}

void TfmHTTPServerMain::EndProgram(int status) {
    m_endingUnasked = true;
    close();
    // Also when the server window is hidden (a tool window in its place) or a dialog runs
    // its own loop: exit ends them all.
    QCoreApplication::exit(status);
}

bool TfmHTTPServerMain::FormCloseQuery() {
    const QString question = kCloseQuestion;
    if (m_options.askYesNo) return m_options.askYesNo(question, true);
    return AskYesNo(m_context, question, true, {.timeout = true});
}

void TfmHTTPServerMain::closeEvent(QCloseEvent* event) {
    if (!m_endingBySignal && !m_endingUnasked) {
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
    TDialogSizeableForm::closeEvent(event);
}

}  // namespace tavlesrv
