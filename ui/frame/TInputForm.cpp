/*
 * Asks for one line of text. Prepare sizes the window and fills the entry for a given prompt.
 * ShowModal runs the window and reports whether Ok or Enter closed it, and EntryText then gives
 * what was typed. Each show reloads the earlier answers into the combo box list, sorted without
 * regard to case, and keeps the prepared text and its selection. Key presses in the combo box, its
 * line edit and the button pass through FormKeyDown, so Enter and F11 act the same wherever focus
 * is.
 */
#include "ui/frame/TInputForm.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <algorithm>

namespace tavlesrv {

TInputForm::TInputForm(const DialogContext& context, QWidget* parent)
    : TDialogForm("InputForm", context, QSize(kDesignWidth, kDesignHeight), parent) {
    // The prompt is drawn at 18 pixels in black.
    QFont headerFont = HeaderLabel()->font();
    headerFont.setPixelSize(18);
    HeaderLabel()->setFont(headerFont);
    QPalette headerPalette = HeaderLabel()->palette();
    headerPalette.setColor(QPalette::WindowText, Qt::black);
    HeaderLabel()->setPalette(headerPalette);

    auto* clientLayout = new QVBoxLayout(ClientArea());
    clientLayout->setContentsMargins(0, 0, 0, 0);
    m_panel1 = new QWidget(ClientArea());
    m_panel1->setObjectName("Panel1");
    SetBackground(m_panel1, QColor(0xDD, 0xDD, 0xDD));
    clientLayout->addWidget(m_panel1);
    auto* row = new QHBoxLayout(m_panel1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_edit1 = new QComboBox(m_panel1);
    m_edit1->setObjectName("Edit1");
    m_edit1->setEditable(true);
    m_edit1->setInsertPolicy(QComboBox::NoInsert);
    // Completion from the list must not change the case of what is typed.
    m_edit1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    QFont editFont("Segoe UI Light");
    editFont.setPixelSize(19);
    m_edit1->setFont(editFont);
    m_edit1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Filters on the combo box, its line edit and the button send their key presses to FormKeyDown
    // before the controls act on them; see eventFilter.
    m_edit1->installEventFilter(this);
    m_edit1->lineEdit()->installEventFilter(this);
    row->addWidget(m_edit1, 1);

    m_bitBtn1 = new QPushButton("O&k", m_panel1);
    m_bitBtn1->setObjectName("BitBtn1");
    m_bitBtn1->setFixedSize(71, 28);
    m_bitBtn1->installEventFilter(this);
    connect(m_bitBtn1, &QPushButton::clicked, this, &TInputForm::BitBtn1Click);
    row->addWidget(m_bitBtn1, 0, Qt::AlignVCenter);
}

TInputForm::~TInputForm() = default;

QString TInputForm::EntryText() const { return m_edit1->currentText(); }

void TInputForm::Prepare(const QString& prompt, const QString& text, bool hidden) {
    m_hidden = hidden;
    // The prompt "Tal" gets the 300-pixel window and every other prompt the 600-pixel one; the
    // height stays as it is.
    int width = prompt == "Tal" ? kNarrowWidth : kDesignWidth;
    resize(width, height());
    // The SQL prompt spans the first listed monitor, or the primary work area when no monitor is
    // listed, and starts at the left edge.
    if (prompt == "Perform SQL:") {
        const std::vector<ScreenRect> monitors = m_context.screens.Monitors();
        width =
            monitors.empty() ? m_context.screens.PrimaryWorkArea().width : monitors.front().width;
        resize(width, height());
        move(0, y());
    }
    SetHeaderText(prompt);
    // Only ever widened, never narrowed, so the whole prompt fits in the header with one header
    // height of room on each side.
    const int wanted = QFontMetrics(HeaderLabel()->font()).horizontalAdvance(prompt) +
                       2 * TDialogForm::kHeaderHeight;
    if (this->width() < wanted) resize(wanted, height());

    // The entry starts fully selected, so typing replaces the suggested text.
    m_edit1->setEditText(text);
    m_edit1->lineEdit()->selectAll();
    // Hidden mode: white on the white field, the selection too, so nothing can be read.
    QPalette palette = m_edit1->palette();
    const QColor ink = hidden ? QColor(Qt::white) : QColor(Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(
        QPalette::HighlightedText,
        hidden ? QColor(Qt::white) : QApplication::palette().color(QPalette::HighlightedText));
    palette.setColor(QPalette::Highlight, hidden
                                              ? QColor(Qt::white)
                                              : QApplication::palette().color(QPalette::Highlight));
    m_edit1->setPalette(palette);
    m_edit1->lineEdit()->setPalette(palette);
}

bool TInputForm::ShowModal() {
    // A second call while this window already runs modally returns false at once and leaves the
    // first run alone.
    if (ModalRunning()) return false;
    // Reset before each run because the window is reused and only BitBtn1Click sets it.
    m_accepted = false;
    // Deleted while shown: nothing was confirmed.
    return RunModal() && m_accepted;
}

void TInputForm::BitBtn1Click() {
    // Marked before close() so ShowModal sees the confirmation once the modal run ends.
    m_accepted = true;
    close();
}

void TInputForm::FormActivate() {
    TDialogForm::FormActivate();
    m_edit1->setFocus();
}

void TInputForm::showEvent(QShowEvent* event) {
    TDialogForm::showEvent(event);
    FormShow();
}

void TInputForm::FormShow() {
    // Focus goes to the window first and then to the entry once the list has been rebuilt.
    setFocus();
    LoadHistoryList();
    m_edit1->setFocus();
}

void TInputForm::LoadHistoryList() {
    QStringList items;
    for (const std::string& entry : m_context.settings.LoadHistory(kHistoryPrefix))
        items << QString::fromStdString(entry);
    // Sorted without regard to case: "beta", "Alpha" becomes "Alpha", "beta".
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Reloading the list must not replace the entry's text or its selection.
    const QString text = m_edit1->currentText();
    // An empty entry counts as all selected, since both texts are then empty.
    const bool allSelected = m_edit1->lineEdit()->selectedText() == text;
    m_edit1->clear();
    m_edit1->addItems(items);
    // No list item stays chosen, so the first history entry does not replace the restored text.
    m_edit1->setCurrentIndex(-1);
    m_edit1->setEditText(text);
    if (allSelected) m_edit1->lineEdit()->selectAll();
}

bool TInputForm::FormKeyDown(QKeyEvent* event) {
    // The keypad flag is ignored so that the keypad Enter key, which carries it, counts as a plain
    // Enter; Enter with Shift, Ctrl or Alt is passed on.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        BitBtn1Click();
        return true;
    }
    // F11 counts only with no modifier at all, keypad flag included.
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        F11Pressed();
        return true;
    }
    return false;
}

bool TInputForm::eventFilter(QObject* watched, QEvent* event) {
    // Only these three controls' key presses are examined; a true from FormKeyDown stops the event
    // before the control sees it.
    if (event->type() == QEvent::KeyPress &&
        (watched == m_edit1 || watched == m_edit1->lineEdit() || watched == m_bitBtn1)) {
        if (FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
    }
    return TDialogForm::eventFilter(watched, event);
}

void TInputForm::keyPressEvent(QKeyEvent* event) {
    // Keys pressed while the window itself has focus get the same handling.
    if (FormKeyDown(event)) return;
    TDialogForm::keyPressEvent(event);
}

}  // namespace tavlesrv
