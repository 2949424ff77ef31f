#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <cstddef>
#include <string>

#include "ui/tools/EditHistory.h"
#include "ui/tools/LineStore.h"

class QTextLayout;

namespace tavlesrv {

// A plain-text editor for long files: the text lives in a LineStore and only the lines in
// view are laid out and painted, so opening, a command over every line and saving cost a
// pass over the bytes, not a layout of the whole text. No line wrap. Positions are byte
// offsets into the UTF-8 text, always at the start of a character.
class LineTextEdit : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LineTextEdit(QWidget* parent = nullptr);

    // The text as a user sees it, "\n" between lines.
    QString PlainText() const;
    const std::string& Text() const { return m_store.Text(); }
    // A new text: no undo history, unmodified, the caret at the start.
    void SetPlainText(const QString& text);
    void SetStore(LineStore&& store);
    // The whole text replaced by a command's result as one undo step; the caret stays on
    // its line where it can.
    void ReplaceAll(LineStore&& store);
    // Drops old undo steps so a whole-text step of bytes fits the undo budget; for a caller
    // about to make a new text of that size.
    void MakeUndoRoom(std::size_t bytes) { m_history.MakeRoom(bytes); }

    // Inserts text at the caret in place of the selection, as typing does.
    void InsertText(const QString& text);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    void SelectAll();
    void Cut();
    void Copy();
    void Paste();
    QString SelectedText() const;

    bool IsModified() const { return m_history.IsModified(); }
    void SetModified(bool modified) { m_history.SetModified(modified); }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    int LineCount() const { return static_cast<int>(m_store.LineCount()); }
    QString LineText(int line) const;
    int CaretLine() const { return static_cast<int>(m_store.LineOf(m_caret)); }
    // The caret's place in its line, in characters as QString counts them.
    int CaretColumn() const;
    // The caret at the start of line, no selection, scrolled into view.
    void GoToLine(int line);
    // The caret at the text's start or end.
    void GoToStart();
    void GoToEnd();
    int FirstVisibleLine() const;

signals:
    void TextChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The edits: every change of the text goes through Edit, so undo, the modified state
    // and the view follow.
    void Edit(std::size_t from, std::size_t to, const std::string& text, bool typing);
    void DeleteBack();
    void DeleteForward();
    bool EditKey(QKeyEvent* event);
    bool MoveKey(QKeyEvent* event);
    void MoveCaret(std::size_t to, bool keepAnchor);
    // Undo or redo, with the caret where the step leaves it.
    void StepHistory(bool (EditHistory::*step)(LineStore&, std::size_t&));
    void AfterTextChange();

    std::size_t NextChar(std::size_t at) const;
    std::size_t PreviousChar(std::size_t at) const;
    std::size_t NextWord(std::size_t at) const;
    std::size_t PreviousWord(std::size_t at) const;
    // The offset on line nearest to x (in the text's coordinates) and back.
    std::size_t OffsetAtX(std::size_t line, qreal x) const;
    qreal XOfOffset(std::size_t offset) const;
    std::size_t OffsetAt(const QPoint& viewportPoint) const;
    void LayOut(QTextLayout& layout, const QString& line) const;

    int LineHeight() const;
    int VisibleLines() const;
    void UpdateScrollBars();
    void EnsureCaretVisible();
    void RestartBlink();

    LineStore m_store;
    EditHistory m_history;
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    qreal m_wantedX = -1;  // Up and Down keep the column they started in
    bool m_readOnly = false;
    bool m_caretShown = true;
    QBasicTimer m_blink;
};

}  // namespace tavlesrv
