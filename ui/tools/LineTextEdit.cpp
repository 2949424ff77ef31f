/*
 * A scrolling plain-text editor widget that keeps the whole document in a LineStore and lays out
 * only the lines in view with QTextLayout, both when painting and when mapping pixels to text.
 * Caret and anchor are byte offsets into the UTF-8 store. They become QString UTF-16 columns only
 * at Qt's layout and input-method calls, through Utf16Index and ByteOffset. Each change goes
 * through Edit or ReplaceAll, which pass the store to m_history, set the caret, then call
 * AfterTextChange to refresh scroll ranges, repaint, restart the blink and emit TextChanged. Keys
 * go to MoveKey first and then to EditKey; mouse positions go through OffsetAt.
 */
#include "ui/tools/LineTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cctype>

namespace tavlesrv {

namespace {

// Pixels of blank space left of the text: painting adds it, OffsetAt takes it off again, and the
// horizontal range counts it on both sides.
constexpr int kMargin = 4;
// A line is laid out up to this many bytes: a line of megabytes (a one-line XML file) would
// take seconds and gigabytes to lay out whole.
constexpr std::size_t kShownBytes = std::size_t{64} << 10;
// No line wrap: a line is as wide as it needs.
constexpr qreal kUnbounded = 1e7;

// A UTF-8 continuation byte has the top bits 10: 0xA5 & 0xC0 is 0x80, while an ASCII byte or a
// lead byte gives something else.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The part of a line that is laid out, cut at the start of a character.
std::string_view ShownPart(std::string_view line) {
    if (line.size() <= kShownBytes)
        return line;
    // line[kShownBytes] exists here because the line is longer; if it is a continuation byte,
    // stepping back to its lead byte and cutting there leaves the whole character out rather than
    // half of it.
    std::size_t end = kShownBytes;
    while (end > 0 && IsContinuation(line[end]))
        --end;
    return line.substr(0, end);
}

// QString positions (UTF-16 units) from byte offsets in a UTF-8 line, and back.
int Utf16Index(std::string_view line, std::size_t bytes) {
    // Counts one unit per lead byte, two for a lead byte of 0xF0 or above (a four-byte sequence,
    // which QString holds as a surrogate pair); for "aé😀" (7 bytes) that gives 1 + 1 + 2 = 4
    // units.
    int units = 0;
    for (std::size_t i = 0; i < bytes && i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (!IsContinuation(line[i]))
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Walks the lead bytes until the units seen reach the wanted count, so the result always lands on
// a lead byte or the line end; for "aé😀", 2 units give byte 3, and 3 units (inside the pair) run
// past the emoji to byte 7.
std::size_t ByteOffset(std::string_view line, int units) {
    std::size_t i = 0;
    for (int seen = 0; i < line.size(); ++i) {
        if (IsContinuation(line[i]))
            continue;
        if (seen >= units)
            break;
        seen += static_cast<unsigned char>(line[i]) >= 0xF0 ? 2 : 1;
    }
    return i;
}

// Every byte from 0x80 up counts as a word byte, so any non-ASCII character joins a word and word
// scans never stop inside a UTF-8 sequence.
bool IsWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_';
}

// Typed or pasted text as the store holds it: "\n" for every kind of line break.
std::string StoredText(const QString& text) {
    QString plain = text;
    // CR LF must go first; replacing lone CRs before it would turn each CR LF into two line
    // breaks.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    plain.replace(QChar::ParagraphSeparator, u'\n');
    plain.replace(QChar::LineSeparator, u'\n');
    // toStdString gives UTF-8, the store's encoding.
    return plain.toStdString();
}

}  // namespace

// The scroll ranges are set at once so the empty store's single line starts with a valid view.
LineTextEdit::LineTextEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::WheelFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    UpdateScrollBars();
}

// Copies the whole document into a QString; for a large text this is a full conversion.
QString LineTextEdit::PlainText() const { return QString::fromStdString(m_store.Text()); }

void LineTextEdit::SetPlainText(const QString& text) {
    LineStore store;
    store.SetText(text.toStdString());
    SetStore(std::move(store));
}

// A new document: its history starts empty and unmodified, the caret and view go to the top, and
// no column is remembered (m_wantedX -1).
void LineTextEdit::SetStore(LineStore&& store) {
    m_store = std::move(store);
    m_history.Clear();
    m_history.SetModified(false);
    m_caret = m_anchor = 0;
    m_wantedX = -1;
    AfterTextChange();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

// The line number is taken before the replace, since old offsets mean nothing in the new text; the
// caret goes to the start of the same line number, or of the last line when the text got shorter.
void LineTextEdit::ReplaceAll(LineStore&& store) {
    const std::size_t line = m_store.LineOf(m_caret);
    m_history.ReplaceAll(m_store, std::move(store));
    m_caret = m_anchor = m_store.LineStart(std::min(line, m_store.LineCount() - 1));
    AfterTextChange();
    EnsureCaretVisible();
}

// Replaces the bytes [from, to) and leaves the caret after the new text: putting "xyz" in place of
// [3, 5) puts it at 6. The typing flag is handed to the history along with the store.
void LineTextEdit::Edit(std::size_t from, std::size_t to, const std::string& text, bool typing) {
    m_history.Edit(m_store, from, to, text, typing);
    m_caret = m_anchor = from + text.size();
    m_wantedX = -1;
    AfterTextChange();
    EnsureCaretVisible();
}

// Scroll ranges are updated before the repaint and the TextChanged signal, so listeners see ranges
// that fit the new text.
void LineTextEdit::AfterTextChange() {
    UpdateScrollBars();
    viewport()->update();
    RestartBlink();
    emit TextChanged();
}

// Only typing with no selection is passed as typing; replacing a selection is not.
void LineTextEdit::InsertText(const QString& text) {
    const std::size_t from = std::min(m_anchor, m_caret);
    const std::size_t to = std::max(m_anchor, m_caret);
    Edit(from, to, StoredText(text), from == to);
}

// With a selection it removes just the selection; otherwise the whole UTF-8 character before the
// caret, and nothing at the start.
void LineTextEdit::DeleteBack() {
    if (m_anchor != m_caret)
        Edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), {}, false);
    else if (m_caret > 0)
        Edit(PreviousChar(m_caret), m_caret, {}, false);
}

// The mirror of DeleteBack: the selection, else the whole character after the caret, and nothing
// at the end.
void LineTextEdit::DeleteForward() {
    if (m_anchor != m_caret)
        Edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), {}, false);
    else if (m_caret < m_store.Size())
        Edit(m_caret, NextChar(m_caret), {}, false);
}

void LineTextEdit::Undo() { StepHistory(&EditHistory::Undo); }

void LineTextEdit::Redo() { StepHistory(&EditHistory::Redo); }

// step fills caret; false means nothing to step and leaves everything as it was.
// EditHistory::kWhole marks a step that replaced the whole text, for which no offset is given.
void LineTextEdit::StepHistory(bool (EditHistory::*step)(LineStore&, std::size_t&)) {
    const std::size_t line = m_store.LineOf(m_caret);
    std::size_t caret = 0;
    if (!(m_history.*step)(m_store, caret))
        return;
    // After a whole-text step the caret stays on its line.
    m_caret = m_anchor = caret == EditHistory::kWhole
                             ? m_store.LineStart(std::min(line, m_store.LineCount() - 1))
                             : caret;
    AfterTextChange();
    EnsureCaretVisible();
}

// Only repaints: unlike MoveCaret, it neither scrolls to the end nor stops the history's joining.
void LineTextEdit::SelectAll() {
    m_anchor = 0;
    m_caret = m_store.Size();
    viewport()->update();
}

// The bytes between anchor and caret, decoded as UTF-8; empty when there is no selection.
QString LineTextEdit::SelectedText() const {
    const std::size_t from = std::min(m_anchor, m_caret);
    return QString::fromUtf8(m_store.Text().data() + from,
                             static_cast<qsizetype>(std::max(m_anchor, m_caret) - from));
}

void LineTextEdit::Copy() {
    if (m_anchor != m_caret)
        QGuiApplication::clipboard()->setText(SelectedText());
}

// Copies first, then removes the selection through DeleteForward; in read-only mode it only
// copies.
void LineTextEdit::Cut() {
    Copy();
    if (!m_readOnly && m_anchor != m_caret)
        DeleteForward();
}

// The clipboard text gets "\n" line breaks like typed text, but is never passed as typing.
void LineTextEdit::Paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (m_readOnly || text.isEmpty())
        return;
    Edit(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), StoredText(text), false);
}

// line must be from 0 to LineCount() - 1; the whole line is converted, not only its shown part.
QString LineTextEdit::LineText(int line) const {
    const std::string_view text = m_store.Line(static_cast<std::size_t>(line));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The column in UTF-16 units, counted over the whole line.
int LineTextEdit::CaretColumn() const {
    const std::size_t line = m_store.LineOf(m_caret);
    return Utf16Index(m_store.Line(line), m_caret - m_store.LineStart(line));
}

// The clamp holds because a store always has at least one line.
void LineTextEdit::GoToLine(int line) {
    const auto to = static_cast<std::size_t>(std::clamp(line, 0, LineCount() - 1));
    MoveCaret(m_store.LineStart(to), false);
}

void LineTextEdit::GoToStart() { MoveCaret(0, false); }
void LineTextEdit::GoToEnd() { MoveCaret(m_store.Size(), false); }
// The vertical scroll bar counts lines, single step 1, so its value is the top line.
int LineTextEdit::FirstVisibleLine() const { return verticalScrollBar()->value(); }

// Clamped to the text size. Every caret move forgets the remembered column; vertical moves set it
// again afterwards. It also stops the history's joining.
void LineTextEdit::MoveCaret(std::size_t to, bool keepAnchor) {
    m_caret = std::min(to, m_store.Size());
    if (!keepAnchor)
        m_anchor = m_caret;
    m_wantedX = -1;
    m_history.StopJoining();
    EnsureCaretVisible();
    viewport()->update();
    RestartBlink();
}

// Skips the continuation bytes, so the result is the next lead byte or the end.
std::size_t LineTextEdit::NextChar(std::size_t at) const {
    const std::string& text = m_store.Text();
    if (at >= text.size())
        return text.size();
    ++at;
    while (at < text.size() && IsContinuation(text[at]))
        ++at;
    return at;
}

std::size_t LineTextEdit::PreviousChar(std::size_t at) const {
    const std::string& text = m_store.Text();
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && IsContinuation(text[at]))
        --at;
    return at;
}

// At a line break it only steps past it; else it skips the rest of the word and then non-word
// bytes, stopping before a "\n": in "ab, cd" from 0 it goes to 4.
std::size_t LineTextEdit::NextWord(std::size_t at) const {
    const std::string& text = m_store.Text();
    if (at < text.size() && text[at] == '\n')
        return at + 1;
    while (at < text.size() && IsWordByte(text[at]))
        ++at;
    while (at < text.size() && !IsWordByte(text[at]) && text[at] != '\n')
        ++at;
    return at;
}

// The mirror of NextWord: just after a "\n" it steps onto it; else it skips back over non-word
// bytes and then over the word before them.
std::size_t LineTextEdit::PreviousWord(std::size_t at) const {
    const std::string& text = m_store.Text();
    if (at > 0 && text[at - 1] == '\n')
        return at - 1;
    while (at > 0 && !IsWordByte(text[at - 1]) && text[at - 1] != '\n')
        --at;
    while (at > 0 && IsWordByte(text[at - 1]))
        --at;
    return at;
}

// ---- layout of the lines in view

void LineTextEdit::LayOut(QTextLayout& layout, const QString& line) const {
    // One unwrapped line at (0, 0), kUnbounded wide, so x in the layout is measured from the
    // text's left edge.
    layout.setText(line);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid()) {
        textLine.setLineWidth(kUnbounded);
        textLine.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

// At least 1 pixel, so the divisions by it never divide by zero.
int LineTextEdit::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// Only whole lines count, and at least one.
int LineTextEdit::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

// x is in layout coordinates (no margin, no scroll); a point beyond the shown part lands at its
// cut.
std::size_t LineTextEdit::OffsetAtX(std::size_t line, qreal x) const {
    const std::string_view shown = ShownPart(m_store.Line(line));
    QTextLayout layout;
    LayOut(layout, QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
    const int units = layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(x) : 0;
    return m_store.LineStart(line) + ByteOffset(shown, units);
}

// An offset beyond the shown part gives the x of the cut, since Utf16Index stops at the part's
// end.
qreal LineTextEdit::XOfOffset(std::size_t offset) const {
    const std::size_t line = m_store.LineOf(offset);
    const std::string_view shown = ShownPart(m_store.Line(line));
    QTextLayout layout;
    LayOut(layout, QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
    if (layout.lineCount() == 0)
        return 0;
    return layout.lineAt(0).cursorToX(Utf16Index(shown, offset - m_store.LineStart(line)));
}

std::size_t LineTextEdit::OffsetAt(const QPoint& point) const {
    // A point above the viewport gives row -1 (integer division would round -5 / 20 to 0), so
    // dragging above the top reaches the line above and scrolls while selecting.
    const int row = point.y() < 0 ? -1 : point.y() / LineHeight();
    const long long line = std::clamp<long long>(FirstVisibleLine() + row, 0, LineCount() - 1);
    // Viewport x becomes layout x: add the scroll, take off the margin.
    return OffsetAtX(static_cast<std::size_t>(line),
                     point.x() + horizontalScrollBar()->value() - kMargin);
}

void LineTextEdit::UpdateScrollBars() {
    const int visible = VisibleLines();
    // The last scroll value shows the last line at the bottom of a full page.
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    // The widest line is guessed from the longest one: laying out every line to measure it
    // would cost what this widget is here to avoid. The caret's line widens it when needed.
    const int charWidth = std::max(1, fontMetrics().averageCharWidth());
    const auto bytes = static_cast<long long>(std::min(m_store.LongestLineBytes(), kShownBytes));
    const long long wide = bytes * charWidth + 2 * kMargin + charWidth;
    const int width = viewport()->width();
    const int range = static_cast<int>(std::min<long long>(std::max(0LL, wide - width), 1 << 30));
    // Not below where the caret's line took it.
    horizontalScrollBar()->setRange(0, std::max(range, horizontalScrollBar()->value()));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(charWidth * 2);
}

// Vertically the caret's line becomes the first or last visible one. Horizontally the caret lands
// a quarter of the width in from the left or three quarters in from it, and the range grows when
// the guessed width was too small.
void LineTextEdit::EnsureCaretVisible() {
    QScrollBar* vertical = verticalScrollBar();
    const int line = CaretLine();
    const int visible = VisibleLines();
    if (line < vertical->value())
        vertical->setValue(line);
    else if (line >= vertical->value() + visible)
        vertical->setValue(line - visible + 1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = qRound(XOfOffset(m_caret));
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    if (x < horizontal->value()) {
        horizontal->setValue(std::max(0, x - width / 4));
    } else if (x > horizontal->value() + width) {
        const int wanted = x - width * 3 / 4;
        if (wanted > horizontal->maximum())
            horizontal->setMaximum(wanted);
        horizontal->setValue(wanted);
    }
}

// Painting reads the scroll values itself, so a scroll repaints the viewport rather than moving
// pixels.
void LineTextEdit::scrollContentsBy(int, int) { viewport()->update(); }

void LineTextEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void LineTextEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Line height and character width follow the font, so the scroll ranges are worked out again.
    if (event->type() == QEvent::FontChange) {
        viewport()->setFont(font());
        UpdateScrollBars();
        viewport()->update();
    }
}

// Lays out each visible line down to the viewport's bottom. The selection is drawn as a format
// range in UTF-16 units clipped to the line, and the caret only with focus and in the shown phase
// of its blink.
void LineTextEdit::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int height = LineHeight();
    const qreal left = kMargin - horizontalScrollBar()->value();
    const std::size_t selectFrom = std::min(m_anchor, m_caret);
    const std::size_t selectTo = std::max(m_anchor, m_caret);
    const std::size_t caretLine = m_store.LineOf(m_caret);
    const bool drawCaret = hasFocus() && m_caretShown;
    QTextCharFormat selected;
    selected.setBackground(palette().highlight());
    selected.setForeground(palette().highlightedText());
    painter.setPen(palette().text().color());
    int y = 0;
    for (auto line = static_cast<std::size_t>(FirstVisibleLine());
         line < m_store.LineCount() && y < viewport()->height(); ++line, y += height) {
        const std::string_view shown = ShownPart(m_store.Line(line));
        QTextLayout layout;
        LayOut(layout, QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
        QList<QTextLayout::FormatRange> ranges;
        const std::size_t start = m_store.LineStart(line);
        const std::size_t end = m_store.LineEnd(line);
        // from <= end keeps a selection that starts at the line's end, holding only its break; to
        // > start leaves out one that ends where the line begins.
        if (selectFrom < selectTo && selectFrom <= end && selectTo > start) {
            const int from = Utf16Index(shown, std::max(selectFrom, start) - start);
            const int to = Utf16Index(shown, std::min(selectTo, end) - start);
            ranges.append({from, to - from, selected});
            // A selected line break shows as a blank's width after the line.
            if (selectTo > end && line + 1 < m_store.LineCount())
                painter.fillRect(QRectF(left + layout.lineAt(0).naturalTextWidth(), y,
                                        fontMetrics().averageCharWidth(), height),
                                 palette().highlight());
        }
        layout.draw(&painter, QPointF(left, y), ranges);
        if (drawCaret && line == caretLine)
            layout.drawCursor(&painter, QPointF(left, y), Utf16Index(shown, m_caret - start), 1);
    }
}

// ---- input

bool LineTextEdit::event(QEvent* event) {
    // Tab would otherwise move the focus before keyPressEvent sees it; Ctrl+Tab and Alt+Tab still
    // do.
    if (event->type() == QEvent::KeyPress) {
        // Tab types a tab rather than moving the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // The editing keys belong to the text, not to a shortcut of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(key->modifiers() & Qt::ControlModifier);
        // Accepting the override delivers these keys as key presses to this widget instead of
        // firing a window shortcut on the same keys.
        if (typed || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Each entry pairs a move with its selecting form; the selecting one extends from the anchor.
// False when no move matches, so EditKey gets the key.
bool LineTextEdit::MoveKey(QKeyEvent* event) {
    using K = QKeySequence;
    struct Move {
        K::StandardKey move;
        K::StandardKey select;
        int kind;
    };
    enum { Next, Previous, NextWordKey, PreviousWordKey, Down, Up, Home, End, Top, Bottom, PageDown, PageUp };
    static const Move moves[] = {
        {K::MoveToNextChar, K::SelectNextChar, Next},
        {K::MoveToPreviousChar, K::SelectPreviousChar, Previous},
        {K::MoveToNextWord, K::SelectNextWord, NextWordKey},
        {K::MoveToPreviousWord, K::SelectPreviousWord, PreviousWordKey},
        {K::MoveToNextLine, K::SelectNextLine, Down},
        {K::MoveToPreviousLine, K::SelectPreviousLine, Up},
        {K::MoveToStartOfLine, K::SelectStartOfLine, Home},
        {K::MoveToStartOfBlock, K::SelectStartOfBlock, Home},
        {K::MoveToEndOfLine, K::SelectEndOfLine, End},
        {K::MoveToEndOfBlock, K::SelectEndOfBlock, End},
        {K::MoveToStartOfDocument, K::SelectStartOfDocument, Top},
        {K::MoveToEndOfDocument, K::SelectEndOfDocument, Bottom},
        {K::MoveToNextPage, K::SelectNextPage, PageDown},
        {K::MoveToPreviousPage, K::SelectPreviousPage, PageUp},
    };
    if (event->matches(K::SelectAll)) {
        SelectAll();
        return true;
    }
    for (const Move& move : moves) {
        const bool select = event->matches(move.select);
        if (!select && !event->matches(move.move))
            continue;
        const std::size_t line = m_store.LineOf(m_caret);
        const bool hadSelection = m_anchor != m_caret;
        switch (move.kind) {
        case Next:
            // With a selection and no Shift, Right collapses to the selection's end rather than
            // moving one character.
            MoveCaret(hadSelection && !select ? std::max(m_anchor, m_caret) : NextChar(m_caret), select);
            break;
        case Previous:
            MoveCaret(hadSelection && !select ? std::min(m_anchor, m_caret) : PreviousChar(m_caret), select);
            break;
        case NextWordKey: MoveCaret(NextWord(m_caret), select); break;
        case PreviousWordKey: MoveCaret(PreviousWord(m_caret), select); break;
        case Home: MoveCaret(m_store.LineStart(line), select); break;
        case End: MoveCaret(m_store.LineEnd(line), select); break;
        case Top: MoveCaret(0, select); break;
        case Bottom: MoveCaret(m_store.Size(), select); break;
        // The x is kept after the first vertical move, so passing a short line and then a long one
        // returns to the old column.
        default: {
            // Up, Down and the page keys keep the caret's column across short lines.
            const qreal x = m_wantedX >= 0 ? m_wantedX : XOfOffset(m_caret);
            const long long step = move.kind == Down ? 1 : move.kind == Up ? -1
                                 : move.kind == PageDown ? VisibleLines() : -VisibleLines();
            const auto target = static_cast<std::size_t>(
                std::clamp<long long>(static_cast<long long>(line) + step, 0, LineCount() - 1));
            if (move.kind == PageDown || move.kind == PageUp)
                verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(step));
            MoveCaret(OffsetAtX(target, x), select);
            // Set after MoveCaret, which clears it.
            m_wantedX = x;
        }
        }
        return true;
    }
    return false;
}

// Copy works in read-only mode; other edit keys are still consumed there, so they do not reach the
// window.
bool LineTextEdit::EditKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    const bool isEdit = event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
                        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
                        event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord) ||
                        event->matches(QKeySequence::DeleteStartOfWord) ||
                        event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Return ||
                        event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QString text = event->text();
    // AltGr comes as Ctrl+Alt on some systems: its letters are typing too.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier));
    if (!isEdit && !typed)
        return false;
    if (m_readOnly)
        return true;
    if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (event->matches(QKeySequence::Redo)) {
        Redo();
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        // With no selection, selects to the next word and deletes that; with one, deletes the
        // selection.
        if (m_anchor == m_caret)
            MoveCaret(NextWord(m_caret), true);
        DeleteForward();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        if (m_anchor == m_caret)
            MoveCaret(PreviousWord(m_caret), true);
        DeleteBack();
    } else if (event->matches(QKeySequence::Delete)) {
        DeleteForward();
    } else if (event->key() == Qt::Key_Backspace) {
        DeleteBack();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        InsertText(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Tab) {
        InsertText(QStringLiteral("\t"));
    } else {
        InsertText(text);
    }
    return true;
}

void LineTextEdit::keyPressEvent(QKeyEvent* event) {
    if (MoveKey(event) || EditKey(event)) {
        event->accept();
        return;
    }
    // Ignored keys go on to the parent widget.
    event->ignore();
}

// Only committed text is inserted; pre-edit text is not shown while composing.
void LineTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!m_readOnly && !event->commitString().isEmpty())
        InsertText(event->commitString());
    event->accept();
}

// Positions are UTF-16 columns into the shown part of the caret's line; an anchor on another line
// is reported at the caret, so the input method sees no selection.
QVariant LineTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    const std::size_t line = m_store.LineOf(m_caret);
    const std::string_view shown = ShownPart(m_store.Line(line));
    const std::size_t start = m_store.LineStart(line);
    switch (query) {
    case Qt::ImEnabled: return !m_readOnly;
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont: return font();
    case Qt::ImCursorRectangle: {
        // Relative to the top visible line, then mapped from viewport to widget coordinates.
        const int y = (static_cast<int>(line) - FirstVisibleLine()) * LineHeight();
        const int x = qRound(XOfOffset(m_caret)) + kMargin - horizontalScrollBar()->value();
        return QRect(viewport()->mapTo(this, QPoint(x, y)), QSize(1, LineHeight()));
    }
    case Qt::ImCursorPosition: return Utf16Index(shown, m_caret - start);
    case Qt::ImAnchorPosition:
        return m_store.LineOf(m_anchor) == line ? Utf16Index(shown, m_anchor - start)
                                                : Utf16Index(shown, m_caret - start);
    case Qt::ImSurroundingText: return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    case Qt::ImCurrentSelection:
        // A selection longer than kShownBytes is reported empty rather than converted whole.
        return std::max(m_anchor, m_caret) - std::min(m_anchor, m_caret) <= kShownBytes ? SelectedText()
                                                                                        : QString();
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LineTextEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // Shift keeps the anchor, extending the selection to the click.
    MoveCaret(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LineTextEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        MoveCaret(OffsetAt(event->position().toPoint()), true);
}

void LineTextEdit::mouseReleaseEvent(QMouseEvent* event) { event->setAccepted(event->button() == Qt::LeftButton); }

// Word bytes around the pointer; since all bytes from 0x80 count as word bytes, both ends stop at
// ASCII bytes and so on character boundaries. The first MoveCaret sets the anchor, the second
// extends to the word's end.
void LineTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the pointer.
    const std::string& text = m_store.Text();
    std::size_t from = OffsetAt(event->position().toPoint());
    std::size_t to = from;
    while (from > 0 && IsWordByte(text[from - 1]))
        --from;
    while (to < text.size() && IsWordByte(text[to]))
        ++to;
    MoveCaret(from, false);
    MoveCaret(to, true);
}

void LineTextEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void LineTextEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

// The caret shows at once after each change; the timer toggles it every half flash time, and a
// flash time of 0 leaves it shown without blinking.
void LineTextEdit::RestartBlink() {
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void LineTextEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    // Only the caret's line is repainted on each tick.
    const int y = (CaretLine() - FirstVisibleLine()) * LineHeight();
    viewport()->update(0, y, viewport()->width(), LineHeight());
}

}  // namespace tavlesrv
