/*
 * Qt Test suite for TInputForm and the AskInput prompt that uses it. Each test gets a fresh
 * DialogTestBench and TInputForm from init, and Context() hands AskInput the bench's context with
 * that form as the input window, so successive prompts reuse one window. Ask drives a single
 * prompt: the WhenModalShown callback records what the window showed into Shown, types text, and
 * fires one closing action, while a zero-delay timer closes any window the action left open so the
 * test fails instead of hanging. Afterwards tests check the returned text, the confirmed flag, the
 * settings store (LastInputStr, the InputStr history, the window position) and the LastInput and
 * LastInputNumeric results.
 */
#include "ui/frame/TInputForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/frame/QuestionDialogs.h"

using tavlesrv::TInputForm;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::WhenModalShown;

// What the input window showed when it came up.
struct Shown {
    // Set only when the callback ran with this Shown, so tests can prove the prompt actually
    // appeared.
    bool seen = false;
    QString header;
    QString text;
    // The line edit's selected text; askInput compares it with the start text to check that all of
    // it is selected.
    QString selected;
    // The combo's items in display order, used to check that the history is offered sorted.
    QStringList items;
    QString focus;
    QSize size;
    QPoint pos;
    // The line edit's palette, read by hiddenEntryCannotBeRead to check the text and selection
    // colours.
    QPalette palette;
    bool leftOpen = false;  // the action did not close the window: the test closed it
};

// Qt Test runs each private slot as a test, calling init before and cleanup after every test and
// every data row.
class TInputFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
        m_form = std::make_unique<TInputForm>(m_bench->Context());
    }
    // The form goes before the bench it was built from, the reverse of the creation order in init.
    void cleanup() {
        m_form.reset();
        m_bench.reset();
    }

    void windowIsOwnedByItsListAndFollowsTheDesign();
    void withoutAnOwnedWindowEachQuestionMakesItsOwn();
    void hiddenPrompts_data();
    void hiddenPrompts();
    void askInput_data();
    void askInput();
    void hiddenEntryCannotBeRead_data();
    void hiddenEntryCannotBeRead();
    void history_data();
    void history();
    void historyIsOfferedSorted();
    void widths_data();
    void widths();
    void lastInputNumeric_data();
    void lastInputNumeric();
    void closingStoresPosition();
    void minimisingKeepsThePromptWaiting();

private:
    // Key clicks; characters beyond ASCII go as key events carrying their text.
    static void Type(QWidget* widget, const QString& text) {
        // keyClick takes a Latin-1 char, so only ASCII goes that way; the full-width "１２" row in
        // lastInputNumeric goes through sendKeyEvent with the character as its text.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(widget, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    // Asks with text as the default, and answers with action after typing typed (a null
    // string: nothing typed); text becomes the returned answer. Returns whether confirmed.
    bool Ask(const QString& prompt, QString& text, const QString& typed, const QString& action,
             Shown* shown = nullptr) {
        // Held by shared_ptr because the timer lambda keeps copies and can run after Ask has
        // returned, when locals would be gone.
        auto leftOpen = std::make_shared<bool>(false);
        // Set once AskInput returns, so a leftover timer firing during a later prompt on the
        // reused window does nothing.
        auto returned = std::make_shared<bool>(false);
        WhenModalShown("InputForm", [typed, action, shown, leftOpen, returned](QWidget* modal) {
            auto* edit = modal->findChild<QComboBox*>("Edit1");
            if (shown) {
                shown->seen = true;
                shown->header = modal->findChild<QLabel*>("HeaderLabel")->text();
                shown->text = edit->currentText();
                shown->selected = edit->lineEdit()->selectedText();
                for (int i = 0; i < edit->count(); ++i) shown->items << edit->itemText(i);
                shown->focus = modal->focusWidget() ? modal->focusWidget()->objectName() : "";
                shown->size = modal->size();
                shown->pos = modal->pos();
                shown->palette = edit->lineEdit()->palette();
            }
            // A null string means nothing is typed; the entry then keeps its start text.
            if (!typed.isNull()) Type(edit->lineEdit(), typed);
            // Only one of the four actions matches; "Enter" adds the keypad modifier, and "close"
            // clicks the CloseImage label at (20, 15). Any other action string does nothing, so
            // the timer closes the window and the check after AskInput fails.
            if (action == "Ok") modal->findChild<QPushButton*>("BitBtn1")->click();
            if (action == "Return") QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
            if (action == "Enter")
                QTest::keyClick(modal->focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
            if (action == "close")
                QTest::mouseClick(modal->findChild<QLabel*>("CloseImage"), Qt::LeftButton, {},
                                  QPoint(20, 15));
            // The window is reused: a check left over must not close the next prompt.
            QTimer::singleShot(0, modal, [modal, leftOpen, returned] {
                // The timer runs from the event loop after the action has been processed; a hidden
                // window or a finished AskInput means the action worked.
                if (*returned || !modal->isVisible()) return;
                *leftOpen = true;
                // Closing unblocks AskInput; leftOpen then makes the check below fail.
                modal->close();
            });
        });
        bool confirmed = false;
        // AskInput fills confirmed, and its returned answer replaces text.
        text = tavlesrv::AskInput(Context(), prompt, text, &confirmed);
        *returned = true;
        if (shown) shown->leftOpen = *leftOpen;
        // QVERIFY2 expands to a bare return, which would not compile in a bool function, so the
        // lambda holds it; a failure is recorded and Ask still returns confirmed.
        [&] { QVERIFY2(!*leftOpen, qPrintable(action + " did not close the window")); }();
        return confirmed;
    }
    QString Setting(const std::string& key) const { return m_bench->Setting(key); }
    // Reads 22 keys while the history keeps 21, so a 22nd stored entry would show as an extra.
    // Only trailing empties are dropped: InputStr0 "gammal" with the rest empty gives {"gammal"}.
    QStringList History() const {
        QStringList keys;
        for (int i = 0; i <= 21; ++i) keys << Setting("InputStr" + std::to_string(i));
        while (!keys.isEmpty() && keys.last().isEmpty()) keys.removeLast();
        return keys;
    }

    // The bench's context with this test's window as the program's input window.
    tavlesrv::DialogContext Context() {
        // Copies the bench's context and replaces only inputForm; the lambda captures this, so it
        // returns whatever m_form holds when AskInput calls it.
        tavlesrv::DialogContext context = m_bench->Context();
        context.inputForm = [this] { return m_form.get(); };
        return context;
    }

    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<TInputForm> m_form;
};

// Checks the form's widget names, design values and row layout, then that AskInput shows this very
// form when the context supplies it.
void TInputFormTest::windowIsOwnedByItsListAndFollowsTheDesign() {
    TInputForm& form = *m_form;
    QVERIFY(!form.isVisible());
    QCOMPARE(form.objectName(), "InputForm");

    auto* header = form.findChild<QLabel*>("HeaderLabel");
    auto* panel = form.findChild<QWidget*>("Panel1");
    auto* edit = form.findChild<QComboBox*>("Edit1");
    auto* ok = form.findChild<QPushButton*>("BitBtn1");
    QVERIFY(header && panel && edit && ok);
    QCOMPARE(header->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(header->font().pixelSize(), 18);
    QCOMPARE(panel->palette().color(QPalette::Window), QColor("#DDDDDD"));
    QVERIFY(edit->isEditable());
    QCOMPARE(edit->font().family(), "Segoe UI Light");
    QCOMPARE(edit->font().pixelSize(), 19);
    QCOMPARE(ok->text(), "O&k");
    QCOMPARE(ok->size(), QSize(71, 28));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The button at the right end of the row, the entry filling the rest.
    QTRY_COMPARE(ok->geometry().right(), panel->width() - 1);
    QCOMPARE(edit->geometry().left(), 0);
    // The entry's right edge sits one pixel before the button, so together they fill the row with
    // no gap.
    QCOMPARE(edit->geometry().right(), ok->geometry().left() - 1);
    form.hide();

    // Asking uses the owned window.
    QWidget* asked = nullptr;
    WhenModalShown("InputForm", [&asked](QWidget* modal) {
        asked = modal;
        modal->findChild<QPushButton*>("BitBtn1")->click();
    });
    bool confirmed = false;
    tavlesrv::AskInput(Context(), "Search for:", "x", &confirmed);
    QVERIFY(confirmed);
    QCOMPARE(asked, static_cast<QWidget*>(&form));
}

// The bench's own context has no input window of this test, so AskInput builds one per question.
void TInputFormTest::withoutAnOwnedWindowEachQuestionMakesItsOwn() {
    QPointer<QWidget> asked;
    WhenModalShown("InputForm", [&asked](QWidget* modal) {
        asked = modal;
        static_cast<tavlesrv::TInputForm*>(modal)->Edit1()->setEditText("svar");
        modal->findChild<QPushButton*>("BitBtn1")->click();
    });
    // Called with the prompt alone; the text set before the click comes back as the answer.
    QCOMPARE(tavlesrv::AskInput(m_bench->Context(), "Spurnad"), QString("svar"));
    QVERIFY(asked != static_cast<QWidget*>(m_form.get()));
    // Gone with its question.
    QVERIFY(asked.isNull());
}

// Rows show that "passord" and "password" match in any case anywhere in the prompt, while
// "Kortkode:" and "Skann/les inn kort" match only exactly: lower case, a missing colon or a
// trailing space gives false, and so does the split "Pass ord".
void TInputFormTest::hiddenPrompts_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("Passord:") << "Passord:" << true;
    QTest::newRow("lower-case passord") << "Skriv inn passord" << true;
    QTest::newRow("PASSWORD") << "Database PASSWORD:" << true;
    QTest::newRow("Password mixed case") << "Your pAssWord" << true;
    QTest::newRow("Skann/les inn kort") << "Skann/les inn kort" << true;
    QTest::newRow("Kortkode:") << "Kortkode:" << true;
    QTest::newRow("kortkode: lower case") << "kortkode:" << false;
    QTest::newRow("Kortkode without colon") << "Kortkode" << false;
    QTest::newRow("Skann/les inn kort with a space") << "Skann/les inn kort " << false;
    QTest::newRow("Pass ord") << "Pass ord" << false;
    QTest::newRow("Search for:") << "Search for:" << false;
}

void TInputFormTest::hiddenPrompts() {
    QFETCH(QString, prompt);
    QFETCH(bool, hidden);
    QCOMPARE(tavlesrv::IsHiddenInputPrompt(prompt), hidden);
}

void TInputFormTest::askInput_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("typed");  // null: nothing typed
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("start");  // the entry when shown, all of it selected
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("result");  // the returned text
    QTest::addColumn<QString>("lastInputStr");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("lastInput");  // null: unchanged by the call

    // A null string marks "nothing typed" or "LastInput unchanged", as distinct from an empty
    // string.
    const QString none;
    const QStringList before{"gammal"};
    // Stored before every row: LastInputStr "gammal", InputStr0 "gammal".
    QTest::newRow("no default: the last answer, replaced by typing")
        << "Search for:"
        << ""
        << "abc"
        << "Ok"
        << "gammal" << true << "abc"
        << "abc" << QStringList{"abc", "gammal"} << "abc";
    // Return with nothing typed confirms the offered last answer; since "gammal" is already in the
    // history, the history is unchanged.
    QTest::newRow("no default, confirmed as it stands") << "Search for:"
                                                        << "" << none << "Return"
                                                        << "gammal" << true << "gammal"
                                                        << "gammal" << before << "gammal";
    QTest::newRow("a default is offered") << "Remove semicolon number:"
                                          << "3" << none << "Enter"
                                          << "3" << true << "3"
                                          << "3" << QStringList{"3", "gammal"} << "3";
    // The default "BLANK" starts the entry empty instead of offering the last answer.
    QTest::newRow("BLANK starts empty") << "Search for:"
                                        << "BLANK"
                                        << "ny"
                                        << "Ok"
                                        << "" << true << "ny"
                                        << "ny" << QStringList{"ny", "gammal"} << "ny";
    // An empty confirmed answer still becomes LastInputStr and LastInput, but is not added to the
    // history.
    QTest::newRow("empty answer confirmed: history unchanged") << "Search for:"
                                                               << "BLANK" << none << "Ok"
                                                               << "" << true << ""
                                                               << "" << before << "";
    // Cancelling returns an empty answer and leaves LastInputStr and the history alone, yet
    // LastInput becomes empty.
    QTest::newRow("cancel: empty answer, settings kept") << "Search for:"
                                                         << "forval"
                                                         << "x"
                                                         << "close"
                                                         << "forval" << false << ""
                                                         << "gammal" << before << "";
    // A hidden prompt without a default starts empty rather than offering "gammal", and stores
    // nothing, leaving LastInput unchanged.
    QTest::newRow("hidden: empty start, nothing stored") << "Passord:"
                                                         << ""
                                                         << "hemmeleg"
                                                         << "Ok"
                                                         << "" << true << "hemmeleg"
                                                         << "gammal" << before << none;
    QTest::newRow("hidden with a default") << "Kortkode:"
                                           << "1234" << none << "Return"
                                           << "1234" << true << "1234"
                                           << "gammal" << before << none;
    QTest::newRow("hidden, BLANK") << "Skann/les inn kort"
                                   << "BLANK"
                                   << "77"
                                   << "Ok"
                                   << "" << true << "77"
                                   << "gammal" << before << none;
    // Unlike the plain cancel row, a cancelled hidden prompt returns the typed text; LastInput
    // still becomes empty.
    QTest::newRow("hidden, cancelled: the typed text") << "Database password"
                                                      << ""
                                                      << "hemmeleg"
                                                      << "close"
                                                      << "" << false << "hemmeleg"
                                                      << "gammal" << before << "";
}

void TInputFormTest::askInput() {
    QFETCH(QString, prompt);
    QFETCH(QString, defaultText);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(QString, start);
    QFETCH(bool, confirmed);
    QFETCH(QString, result);
    QFETCH(QString, lastInputStr);
    QFETCH(QStringList, history);
    QFETCH(QString, lastInput);
    // The settings keys live in the current section.
    m_bench->store->SelectSection("Lager");
    m_bench->store->PutSetting("LastInputStr", "gammal");
    m_bench->store->PutSetting("InputStr0", "gammal");
    // A known LastInput before the call.
    QString earlier = "tidlegare";
    // This first answer stores "tidlegare" in LastInputStr and InputStr0 and pushes "gammal" to
    // InputStr1, so the three settings are written back and InputStr1 emptied to restore the
    // stated start.
    QVERIFY(Ask("Search for:", earlier, QString(), "Ok"));
    m_bench->store->PutSetting("LastInputStr", "gammal");
    m_bench->store->PutSetting("InputStr0", "gammal");
    m_bench->store->PutSetting("InputStr1", "");
    QCOMPARE(tavlesrv::LastInput(), "tidlegare");

    Shown shown;
    QString text = defaultText;
    QCOMPARE(Ask(prompt, text, typed, action, &shown), confirmed);
    QVERIFY(shown.seen);
    QCOMPARE(shown.header, prompt);
    QCOMPARE(shown.text, start);
    QCOMPARE(shown.selected, start);
    QCOMPARE(shown.focus, "Edit1");
    QCOMPARE(text, result);
    QCOMPARE(Setting("LastInputStr"), lastInputStr);
    QCOMPARE(History(), history);
    // A null lastInput means the row must leave LastInput at "tidlegare".
    QCOMPARE(tavlesrv::LastInput(), lastInput.isNull() ? QString("tidlegare") : lastInput);
    QCOMPARE(m_bench->store->ReadString("STANDARD", "LastInputStr", "absent"), "absent");
    QCOMPARE(m_bench->store->ReadString("STANDARD", "InputStr0", "absent"), "absent");
}

void TInputFormTest::hiddenEntryCannotBeRead_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("hidden") << "Passord:" << true;
    QTest::newRow("normal after hidden") << "Search for:" << false;
}

void TInputFormTest::hiddenEntryCannotBeRead() {
    QFETCH(QString, prompt);
    QFETCH(bool, hidden);
    // The same window serves both: each prompt sets its colours anew.
    QString first = "x";
    Ask("Passord:", first, QString(), "Ok");
    Shown shown;
    QString text = "hemmeleg";
    Ask(prompt, text, QString(), "Ok", &shown);
    const QPalette& palette = shown.palette;
    QCOMPARE(palette.color(QPalette::Base), QColor(Qt::white));
    if (hidden) {
        // White text on the white base hides typed characters.
        QCOMPARE(palette.color(QPalette::Text), QColor(Qt::white));
        // The start text is selected: the selection must not show it either.
        QCOMPARE(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight));
    } else {
        QCOMPARE(palette.color(QPalette::Text), QColor(Qt::black));
        QVERIFY(palette.color(QPalette::HighlightedText) != palette.color(QPalette::Highlight));
    }
}

void TInputFormTest::history_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("expected");  // InputStr0, InputStr1, ...
    // many is svar1 to svar22, newest21 is svar22 down to svar2, and all21 is svar21 down to
    // svar1.
    QStringList many;
    for (int i = 1; i <= 22; ++i) many << QString("svar%1").arg(i);
    QStringList newest21;
    for (int i = 22; i >= 2; --i) newest21 << QString("svar%1").arg(i);
    QStringList all21;
    for (int i = 21; i >= 1; --i) all21 << QString("svar%1").arg(i);

    QTest::newRow("first answer") << QStringList{"abc"} << QStringList{"abc"};
    QTest::newRow("newest first") << QStringList{"abc", "def"} << QStringList{"def", "abc"};
    QTest::newRow("same again: unchanged") << QStringList{"abc", "abc"} << QStringList{"abc"};
    // An answer already in the list stays where it is: "abc" again keeps "def" first.
    QTest::newRow("older again: not moved")
        << QStringList{"abc", "def", "abc"} << QStringList{"def", "abc"};
    // Matching is case-sensitive, so "ABC" is added beside "abc".
    QTest::newRow("case differs: a new entry")
        << QStringList{"abc", "ABC"} << QStringList{"ABC", "abc"};
    QTest::newRow("empty answer: nothing added") << QStringList{"abc", ""} << QStringList{"abc"};
    QTest::newRow("21 answers fill the list") << many.mid(0, 21) << all21;
    // The 22nd answer pushes svar1 out, leaving 21 entries.
    QTest::newRow("the 22nd pushes the oldest out") << many << newest21;
}

void TInputFormTest::history() {
    QFETCH(QStringList, answers);
    QFETCH(QStringList, expected);
    for (const QString& answer : answers) {
        // "BLANK" starts each prompt empty, so the entry holds only the typed answer.
        QString text = "BLANK";
        QVERIFY(Ask("Search for:", text, answer, "Ok"));
        QCOMPARE(text, answer);
    }
    QCOMPARE(History(), expected);
    // LastInputStr follows every answer, even the empty one that the history skips.
    QCOMPARE(Setting("LastInputStr"), answers.last());
}

void TInputFormTest::historyIsOfferedSorted() {
    m_bench->store->PutSetting("InputStr0", "pære");
    m_bench->store->PutSetting("InputStr1", "Eple");
    m_bench->store->PutSetting("InputStr2", "banan");
    m_bench->store->PutSetting("LastInputStr", "pære");
    Shown shown;
    QString text;
    QVERIFY(Ask("Search for:", text, QString(), "Ok", &shown));
    // The order ignores case: a plain code-point sort would put "Eple" before "banan".
    QCOMPARE(shown.items, QStringList({"banan", "Eple", "pære"}));
    // Loading the list leaves the entry alone.
    QCOMPARE(shown.text, "pære");
    QCOMPARE(shown.selected, "pære");

    // Each showing reloads the list.
    Shown again;
    text = "BLANK";
    QVERIFY(Ask("Search for:", text, "citron", "Ok", &again));
    // "citron" was confirmed only after this list was loaded, so it appears only at the next
    // showing.
    QCOMPARE(again.items, QStringList({"banan", "Eple", "pære"}));
    Shown third;
    text = "BLANK";
    QVERIFY(!Ask("Search for:", text, QString(), "close", &third));
    QCOMPARE(third.items, QStringList({"banan", "citron", "Eple", "pære"}));
    // "BLANK" empties the entry even though "citron" is now the last answer.
    QCOMPARE(third.text, "");
}

void TInputFormTest::widths_data() {
    QTest::addColumn<QStringList>("prompts");  // asked in turn; the last one is measured
    // Width -1 takes the prompt's header text width plus 110, and left -1 skips the position
    // check.
    QTest::addColumn<int>("width");            // -1: the prompt's text width plus 110
    QTest::addColumn<int>("left");             // -1: not checked
    QTest::newRow("normal") << QStringList{"Search for:"} << 600 << -1;
    QTest::newRow("Tal") << QStringList{"Tal"} << 300 << -1;
    QTest::newRow("tal is not Tal") << QStringList{"tal"} << 600 << -1;
    // "Perform SQL:" also moves the window to x 0.
    QTest::newRow("Perform SQL: the full screen width") << QStringList{"Perform SQL:"} << 1920 << 0;
    // Width is set anew after "Perform SQL:", while the window stays at x 0.
    QTest::newRow("set anew after Perform SQL") << QStringList{"Perform SQL:", "Tal"} << 300 << 0;
    QTest::newRow("after a long prompt")
        << QStringList{QString(80, 'W'), "Search for:"} << 600 << -1;
    QTest::newRow("long prompt widens") << QStringList{QString(80, 'W')} << -1 << -1;
}

void TInputFormTest::widths() {
    QFETCH(QStringList, prompts);
    QFETCH(int, width);
    QFETCH(int, left);
    Shown shown;
    for (const QString& prompt : prompts) {
        // Reset for each prompt, so only the last prompt's showing is measured.
        shown = Shown();
        QString text = "1";
        Ask(prompt, text, QString(), "Ok", &shown);
    }
    QVERIFY(shown.seen);
    if (width < 0) {
        TInputForm* form = m_form.get();
        const QFontMetrics metrics(form->HeaderLabel()->font());
        // The header font gives the expected width; requiring more than 600 makes sure the row
        // really widens past the normal width.
        width = metrics.horizontalAdvance(prompts.last()) + 110;
        QVERIFY(width > 600);
    }
    QCOMPARE(shown.size.width(), width);
    if (left >= 0) QCOMPARE(shown.pos.x(), left);
}

// Digits with a comma or point and a sign count as numeric, but exponent notation and non-ASCII
// digits do not. Empty counts as numeric, and so does a cancelled prompt, which empties LastInput
// as the plain cancel row of askInput shows.
void TInputFormTest::lastInputNumeric_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("12,50") << "12,50"
                           << "Ok" << true;
    QTest::newRow("12 kr") << "12 kr"
                           << "Ok" << false;
    QTest::newRow("-3.5") << "-3.5"
                          << "Ok" << true;
    QTest::newRow("1e5") << "1e5"
                         << "Ok" << false;
    QTest::newRow("full-width digits") << QString::fromUtf8("１２") << "Ok" << false;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٣") << "Ok" << false;
    QTest::newRow("empty") << ""
                           << "Ok" << true;
    QTest::newRow("cancelled") << "12 kr"
                               << "close" << true;
}

void TInputFormTest::lastInputNumeric() {
    QFETCH(QString, answer);
    QFETCH(QString, action);
    QFETCH(bool, numeric);
    // Start from the opposite state.
    QString before = numeric ? "abc" : "123";
    QVERIFY(Ask("Search for:", before, QString(), "Ok"));
    QCOMPARE(tavlesrv::LastInputNumeric(), !numeric);

    QString text = "BLANK";
    Ask("Remove semicolon number:", text, answer, action);
    QCOMPARE(tavlesrv::LastInputNumeric(), numeric);
}

void TInputFormTest::closingStoresPosition() {
    QString text = "x";
    Ask("Search for:", text, QString(), "Ok");
    // 660 equals (1920 − 600) / 2, the two widths that appear in widths().
    QCOMPARE(Setting("InputForm_LEFT"), "660");
    QCOMPARE(Setting("InputForm_SIZED"), "0");
    QVERIFY(!Setting("InputForm_TOP").isEmpty());
}

void TInputFormTest::minimisingKeepsThePromptWaiting() {
    auto answered = std::make_shared<bool>(false);
    // The answer comes from a zero-delay timer after minimising; if minimising ended the prompt's
    // loop, AskInput would return before the timer set "svar".
    WhenModalShown("InputForm", [answered](QWidget* modal) {
        modal->showMinimized();
        // From the prompt's own loop, which must still be running.
        QTimer::singleShot(0, modal, [modal, answered] {
            // BitBtn1Click is called directly, not through a button click, after restoring the
            // window.
            modal->showNormal();
            auto* form = static_cast<tavlesrv::TInputForm*>(modal);
            form->Edit1()->setEditText("svar");
            form->BitBtn1Click();
            *answered = true;
        });
    });
    // Without the confirmed flag: the returned text alone.
    QCOMPARE(tavlesrv::AskInput(Context(), "Spurnad"), QString("svar"));
    QVERIFY(*answered);
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TInputFormTest)
#include "TInputFormTest.moc"
