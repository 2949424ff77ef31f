/*
 * Drives LineTextEdit with synthetic keys, input-method commits, mouse clicks and wheel turns on a
 * shown widget, then checks its text, caret line and column, selection and modified flag. Each
 * EditingKeys row gives a starting text and a script of steps that Press plays in order. Other
 * tests cover read-only mode, paging and scrolling, mouse selection and a whole-text replacement
 * as one undo step. init gives each test a new 400 by 200 widget and an empty clipboard, so copy
 * and paste rows do not see text from earlier tests.
 */
#include "ui/tools/LineTextEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QtTest>

using tavlesrv::LineTextEdit;

namespace {

// One step of a key script: "'text" types text key by key, "@text" commits it as an input
// method does, a standard key's name ("Undo") presses that key as the platform binds it,
// anything else is a key sequence ("Shift+Left").
void Press(LineTextEdit& edit, const QString& step) {
    // Edit commands go through Qt's standard keys, so the script presses whatever the platform
    // binds to Undo or Paste and not a fixed combination.
    static const QMap<QString, QKeySequence::StandardKey> standard = {
        {"Undo", QKeySequence::Undo}, {"Redo", QKeySequence::Redo},
        {"Copy", QKeySequence::Copy}, {"Cut", QKeySequence::Cut},
        {"Paste", QKeySequence::Paste}, {"SelectAll", QKeySequence::SelectAll}};
    if (step.startsWith('\'')) {
        // Sends one key click per character, which the edit sees as typing; the undo rows rely on
        // this to join the characters into a single step.
        QTest::keyClicks(&edit, step.mid(1));
    } else if (step.startsWith('@')) {
        // A commit string inserts the whole word in one event with no key presses, as an input
        // method does.
        QInputMethodEvent commit;
        commit.setCommitString(step.mid(1));
        QCoreApplication::sendEvent(&edit, &commit);
    } else if (standard.contains(step)) {
        QTest::keySequence(&edit, QKeySequence(standard.value(step)));
    } else {
        // Any other name is parsed as a key sequence text, e.g. "Ctrl+End", "PgDown" or "Return".
        QTest::keySequence(&edit, QKeySequence(step));
    }
}

}  // namespace

class LineTextEditTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_edit = std::make_unique<LineTextEdit>();
        m_edit->resize(400, 200);
        m_edit->show();
        // Key and mouse events are only useful once the window is on screen, so the test waits for
        // it to be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_edit.get()));
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { m_edit.reset(); }

    // line and column are zero-based; selected defaults to empty, so rows that leave no selection
    // check that none remains.
    void EditingKeys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("selected");
        auto row = [](const char* name, const char* text, QStringList steps, const char* after,
                      int line, int column, const char* selected = "") {
            QTest::newRow(name) << QString::fromUtf8(text) << steps << QString::fromUtf8(after)
                                << line << column << QString::fromUtf8(selected);
        };
        // The column counts letters, not UTF-8 bytes: "ab" plus "æøÅ!" puts the caret at column 6,
        // where bytes would give 9.
        row("typing Norwegian letters", "ab\ncd", {"End", "'æøÅ!"}, "abæøÅ!\ncd", 0, 6);
        row("an input method's text", "x", {"End", "@Tromsø"}, "xTromsø", 0, 7);
        // Down goes to (1,0); Backspace there joins "cd" onto "ab" with the caret at (0,2); Delete
        // then takes 'c', leaving "abd".
        row("Backspace joins lines, Delete takes the next", "ab\ncd", {"Down", "Backspace", "Delete"},
            "abd", 0, 2);
        row("Backspace takes a whole two-byte letter", "blå", {"End", "Backspace"}, "bl", 0, 2);
        row("Delete at the end changes nothing", "ab", {"Ctrl+End", "Delete"}, "ab", 0, 2);
        // Right puts the caret after 'a', Return splits the line to "a" and "b", and Tab inserts a
        // tab before 'b', leaving the caret at (1,1).
        row("Enter and Tab", "ab", {"Right", "Return", "Tab"}, "a\n\tb", 1, 1);
        row("Right steps over a two-byte letter", "æb", {"Right", "'x"}, "æxb", 0, 2);
        // The caret starts at column 4; the first Down can only reach the end of "x", but the
        // second Down returns to column 4, so the wanted column outlives the short line.
        row("Down keeps the column over a short line", "abcdef\nx\nabcdef",
            {"Right", "Right", "Right", "Right", "Down", "Down"}, "abcdef\nx\nabcdef", 2, 4);
        // Ctrl+End goes to the end of "three", Home to (2,0), Up to (1,0) and End to (1,3).
        row("Home, End and the text's ends", "one\ntwo\nthree",
            {"Ctrl+End", "Home", "Up", "End"}, "one\ntwo\nthree", 1, 3);
        row("Ctrl+Home goes to the start", "one\ntwo", {"Ctrl+End", "Ctrl+Home", "Down"}, "one\ntwo", 1, 0);
        // Four Shift+Right select "Oslo"; the typed word replaces the selection and leaves the
        // caret at column 6 with nothing selected.
        row("Shift+Right selects, typing replaces", "Oslo sentrum",
            {"Shift+Right", "Shift+Right", "Shift+Right", "Shift+Right", "'Bergen"}, "Bergen sentrum", 0, 6);
        row("Shift+Left selects backwards", "abc", {"End", "Shift+Left", "Shift+Left"}, "abc", 0, 1, "bc");
        // From (0,0) Shift+Down moves to (1,0), so the selection holds the first line and its
        // break.
        row("Shift+Down selects a line and its break", "one\ntwo", {"Shift+Down"}, "one\ntwo", 1, 0, "one\n");
        // With a selection, Left puts the caret at the selection's start, column 1, and drops the
        // selection.
        row("Left ends a selection at its start", "abc", {"End", "Shift+Left", "Shift+Left", "Left"}, "abc", 0, 1);
        row("select all and delete", "a\nb", {"SelectAll", "Delete"}, "", 0, 0);
        row("copy and paste", "ab", {"Shift+Right", "Copy", "End", "Paste"}, "aba", 0, 3);
        // Cut leaves "two"; Ctrl+End and Return give "two\n", and the pasted "one\n" puts the
        // caret at (2,0).
        row("cut and paste lines", "one\ntwo", {"Shift+Down", "Cut", "Ctrl+End", "Return", "Paste"},
            "two\none\n", 2, 0);
        row("typing is one undo step", "x", {"End", "'abc", "Undo"}, "x", 0, 1);
        row("redo brings it back", "x", {"End", "'abc", "Undo", "Redo"}, "xabc", 0, 4);
        row("undo of a replaced selection", "abc", {"SelectAll", "'x", "Undo"}, "abc", 0, 0);
        // Moving the caret ends the typing step: "a" at the start and "b" after End are separate
        // steps, so Undo turns "axb" back into "ax" with the caret at 2.
        row("undo after moving is its own step", "x", {"'a", "End", "'b", "Undo"}, "ax", 0, 2);
        row("Backspace is undone", "ab", {"End", "Backspace", "Undo"}, "ab", 0, 2);
    }

    void EditingKeys() {
        QFETCH(QString, text);
        QFETCH(QStringList, steps);
        m_edit->SetPlainText(text);
        QVERIFY(!m_edit->IsModified());
        for (const QString& step : steps)
            Press(*m_edit, step);
        QTEST(m_edit->PlainText(), "after");
        QTEST(m_edit->CaretLine(), "line");
        QTEST(m_edit->CaretColumn(), "column");
        QTEST(m_edit->SelectedText(), "selected");
        // In these rows modified always equals "text differs from the start", so undoing back to
        // the loaded text must clear the flag.
        QCOMPARE(m_edit->IsModified(), m_edit->PlainText() != text);
    }

    // Read-only ignores every editing step, including Cut, Paste, Tab and the input-method commit,
    // but still moves and selects: Down and Shift+End select "tekst". Cut must leave the clipboard
    // as it was, and only Copy changes it.
    void ReadOnlyMovesButDoesNotEdit() {
        m_edit->SetPlainText("fast\ntekst");
        m_edit->SetReadOnly(true);
        QGuiApplication::clipboard()->setText("limt");
        for (const char* step : {"Down", "'x", "Backspace", "Return", "Tab", "@y", "Shift+End", "Cut", "Paste", "Undo"})
            Press(*m_edit, QString::fromUtf8(step));
        QCOMPARE(m_edit->PlainText(), QString("fast\ntekst"));
        QCOMPARE(m_edit->SelectedText(), QString("tekst"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("limt"));
        Press(*m_edit, "Copy");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("tekst"));
        QVERIFY(!m_edit->IsModified());
    }

    // 500 lines are enough to scroll several pages in a 200-pixel-high widget.
    void PagesAndTheWheelScrollAndTheCaretFollows() {
        QStringList lines;
        for (int i = 0; i < 500; ++i)
            lines << QString("linje %1").arg(i);
        m_edit->SetPlainText(lines.join('\n'));
        Press(*m_edit, "PgDown");
        // PgDown moves the caret one page and scrolls that line to the top, so the caret line
        // after it serves as the page's line count.
        const int page = m_edit->CaretLine();
        QVERIFY(page > 1);
        QCOMPARE(m_edit->FirstVisibleLine(), page);
        Press(*m_edit, "PgUp");
        QCOMPARE(m_edit->CaretLine(), 0);
        QCOMPARE(m_edit->FirstVisibleLine(), 0);
        Press(*m_edit, "Ctrl+End");
        QCOMPARE(m_edit->CaretLine(), 499);
        // The scroll bar counts in lines: at the end of the text the first visible line equals its
        // maximum.
        QCOMPARE(m_edit->FirstVisibleLine(), m_edit->verticalScrollBar()->maximum());
        // A positive angle delta of 120 is one wheel notch up, which must scroll back from the
        // bottom.
        QWheelEvent wheel(QPointF(50, 50), m_edit->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_edit->viewport(), &wheel);
        QVERIFY(m_edit->FirstVisibleLine() < m_edit->verticalScrollBar()->maximum());
        m_edit->GoToLine(250);
        QCOMPARE(m_edit->CaretLine(), 250);
        QVERIFY(m_edit->FirstVisibleLine() <= 250 && 250 < m_edit->FirstVisibleLine() + page);
    }

    void TheMouseSetsTheCaretAndDragsASelection() {
        m_edit->SetPlainText("første\nandre\ntredje");
        const int height = m_edit->fontMetrics().lineSpacing();
        QWidget* view = m_edit->viewport();
        // Far right of a line is its end.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(390, height + height / 2));
        QCOMPARE(m_edit->CaretLine(), 1);
        QCOMPARE(m_edit->CaretColumn(), 5);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, height / 2));
        QTest::mouseMove(view, QPoint(390, 2 * height + height / 2));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(390, 2 * height + height / 2));
        QCOMPARE(m_edit->SelectedText(), QString("første\nandre\ntredje"));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(390, height / 2));
        QCOMPARE(m_edit->SelectedText(), QString("første"));
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(10, height + height / 2));
        QCOMPARE(m_edit->SelectedText(), QString("andre"));
    }

    // The replacement keeps the caret on its line both when applied and when undone, and undoing
    // back to the loaded text clears the modified flag.
    void AWholeTextReplacementIsOneUndoStepOnTheSameLine() {
        m_edit->SetPlainText("c\nb\na");
        m_edit->GoToLine(1);
        tavlesrv::LineStore sorted;
        sorted.SetText("a\nb\nc");
        m_edit->ReplaceAll(std::move(sorted));
        QCOMPARE(m_edit->PlainText(), QString("a\nb\nc"));
        QCOMPARE(m_edit->CaretLine(), 1);
        QVERIFY(m_edit->IsModified());
        m_edit->Undo();
        QCOMPARE(m_edit->PlainText(), QString("c\nb\na"));
        QCOMPARE(m_edit->CaretLine(), 1);
        QVERIFY(!m_edit->IsModified());
        m_edit->Redo();
        QCOMPARE(m_edit->PlainText(), QString("a\nb\nc"));
    }

private:
    std::unique_ptr<LineTextEdit> m_edit;
};

QTEST_MAIN(LineTextEditTest)
#include "LineTextEditTest.moc"
