/*
 * Exercises the yes/no question window TJaNeiForm, both built directly and through
 * tavlesrv::AskYesNo, which returns only once the modal window has answered. Tests that use
 * AskYesNo first call Answer. It registers a callback for the modal named JaNeiForm. When that
 * window shows, the callback copies its state into a Shown, optionally runs extra test code, then
 * answers with Act. Every test function and row gets a fresh DialogTestBench from init, whose
 * screens and Context feed the form. The assertions run after AskYesNo returns, against that
 * snapshot and the returned answer.
 */
#include "ui/frame/TJaNeiForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/frame/DialogPalette.h"
#include "ui/frame/QuestionDialogs.h"

using namespace std::chrono_literals;
using tavlesrv::DialogPalette;
using tavlesrv::TJaNeiForm;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::WhenModalShown;

// What the question window showed when it came up.
struct Shown {
    bool seen = false;
    QString question;
    QString focus;
    // size and pos are taken at the moment the window is shown, before any action; placement
    // compares pos with the expected top-left corner.
    QSize size;
    QPoint pos;
    bool barVisible = false;
    // timerActive and timerInterval read Timer1; tests without a count down expect it to be
    // stopped.
    bool timerActive = false;
    int timerInterval = 0;
    // Any override cursor counts as busy, not only a particular shape.
    bool busyCursor = false;
    bool leftOpen = false;  // the action did not answer: the test closed the window
};

// Qt Test runs each private slot as a test; each _data slot supplies the rows that QFETCH reads in
// the test of the same name.
class TJaNeiFormTest : public QObject {
    Q_OBJECT

private slots:
    // A new bench for every function and row, so monitors set by placement and stored state do not
    // carry over.
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
    }
    void cleanup() {
        // m_active is only set by placement; it is destroyed before the bench.
        m_active.reset();
        m_bench.reset();
    }

    void layoutFollowsTheDesign();
    void answers_data();
    void answers();
    void countDownTicksToDefault_data();
    void countDownTicksToDefault();
    void answeringStopsTheCountDown_data();
    void answeringStopsTheCountDown();
    void countDownRunsByItself_data();
    void countDownRunsByItself();
    void timeoutAppliesOnlyToNextQuestion_data();
    void timeoutAppliesOnlyToNextQuestion();
    void longQuestionWidensWindow_data();
    void longQuestionWidensWindow();
    void placement_data();
    void placement();

private:
    // Registers an answerer that records what was shown, then acts (see Act).
    void Answer(Shown& shown, const QString& action, std::function<void(QWidget*)> before = {}) {
        // shown is captured by reference and lives in the calling test, which waits inside
        // AskYesNo while the window is up; the deferred close below uses the modal as context, so
        // it is dropped if the window is destroyed first.
        WhenModalShown("JaNeiForm", [&shown, action, before](QWidget* modal) {
            auto* bar = modal->findChild<QProgressBar*>("ProgressBar1");
            auto* timer = modal->findChild<QTimer*>("Timer1");
            shown.seen = true;
            shown.question = modal->findChild<QLabel*>("Label1")->text();
            // Empty when no widget in the window has focus.
            shown.focus = modal->focusWidget() ? modal->focusWidget()->objectName() : QString();
            shown.size = modal->size();
            shown.pos = modal->pos();
            shown.barVisible = bar->isVisible();
            shown.timerActive = timer->isActive();
            shown.timerInterval = timer->interval();
            // answers expects no override cursor both while the question is up and after it is
            // gone.
            shown.busyCursor = QGuiApplication::overrideCursor() != nullptr;
            // before runs after the snapshot and before the action, so the snapshot still shows
            // the unanswered state; countDownTicksToDefault drives the timer from here.
            if (before) before(modal);
            Act(modal, action);
            // An empty action leaves the window to its count down, so no fallback close is queued
            // for it.
            if (action.isEmpty()) return;
            // Queued on the modal, so it runs from the modal's own event loop after the action is
            // processed. A window still visible then was not answered by the action: that is
            // recorded as leftOpen and the window is closed, so AskYesNo returns instead of
            // waiting forever.
            QTimer::singleShot(0, modal, [modal, &shown] {
                if (!modal->isVisible()) return;
                shown.leftOpen = true;
                modal->close();
            });
        });
    }
    // Each branch is a separate if, so an unrecognised string, including the empty one, does
    // nothing. Key presses go to whichever widget holds focus, which is how Return and Enter reach
    // the default button.
    static void Act(QWidget* modal, const QString& action) {
        if (action == "Yes") modal->findChild<QPushButton*>("JaKnapp")->click();
        if (action == "No") modal->findChild<QPushButton*>("NeiKnapp")->click();
        if (action == "Return") QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
        if (action == "Enter")
            QTest::keyClick(modal->focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        if (action == "Escape") QTest::keyClick(modal->focusWidget(), Qt::Key_Escape);
        // Tab moves focus off the default button, so the Return that follows lands on the other
        // one.
        if (action == "Tab Return") {
            QTest::keyClick(modal->focusWidget(), Qt::Key_Tab);
            QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
        }
        if (action == "close") modal->close();
    }

    std::unique_ptr<DialogTestBench> m_bench;
    // The window that placement makes active; null in every other test.
    std::unique_ptr<QWidget> m_active;
};

// Built directly rather than through AskYesNo, so nothing answers it; the test only reads its
// layout.
void TJaNeiFormTest::layoutFollowsTheDesign() {
    TJaNeiForm form(m_bench->screens);
    form.SetQuestion("Vil du stoppe programmet?");
    form.SetInnBo(false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.objectName(), "JaNeiForm");
    // Panel 806 x 261 at (3, 3) leaves 3 pixels on every side: 3 + 806 + 3 = 812 and 3 + 261 + 3 =
    // 267.
    QCOMPARE(form.size(), QSize(812, 267));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    auto* panel = form.findChild<QWidget*>("Panel1");
    auto* label = form.findChild<QLabel*>("Label1");
    auto* yes = form.findChild<QPushButton*>("JaKnapp");
    auto* no = form.findChild<QPushButton*>("NeiKnapp");
    auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
    auto* timer = form.findChild<QTimer*>("Timer1");
    QVERIFY(panel && label && yes && no && bar && timer);

    QCOMPARE(panel->geometry(), QRect(3, 3, 806, 261));
    // 10 + 786 + 10 = 806: the label spans the panel with a 10-pixel margin on each side.
    QCOMPARE(label->geometry(), QRect(10, 30, 786, 75));
    QCOMPARE(label->font().pixelSize(), 19);
    QCOMPARE(label->font().family(), "Segoe UI");
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->text(), "Vil du stoppe programmet?");
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    // 812 div 2 - 201 - 45 and 812 div 2 + 45.
    QCOMPARE(yes->geometry(), QRect(160, 128, 201, 65));
    QCOMPARE(no->geometry(), QRect(451, 128, 201, 65));
    QCOMPARE(yes->text(), "&Yes");
    QCOMPARE(no->text(), "&No");
    // With SetInnBo(false) the focus starts on NeiKnapp; answers_data shows JaKnapp taking focus
    // when the default is yes.
    QCOMPARE(form.focusWidget(), no);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    // 249 + 12 = 261, the panel height: the bar lies along the panel's bottom edge at full width
    // and stays hidden without a count down.
    QCOMPARE(bar->geometry(), QRect(0, 249, 806, 12));
    QVERIFY(bar->isHidden());
    QVERIFY(!timer->isActive());

    // A 3-pixel dark frame around the yellow body.
    const QImage picture = form.grab().toImage();
    const DialogPalette& colors = DialogPalette::Current();
    // (0, 0), (2, 100) and the last pixel (811, 266) lie in the frame; (3, 3) is the first pixel
    // of the body, where Panel1 starts.
    QCOMPARE(picture.pixelColor(0, 0), colors.DialogFrameColor);
    QCOMPARE(picture.pixelColor(2, 100), colors.DialogFrameColor);
    QCOMPARE(picture.pixelColor(811, 266), colors.DialogFrameColor);
    QCOMPARE(picture.pixelColor(3, 3), colors.QuestionPanelColor);
    QCOMPARE(picture.pixelColor(400, 240), colors.QuestionPanelColor);
}

// focus is the button holding focus when the question comes up, and it follows defaultYes. The
// rows show Return and keypad Enter answering with the focused button, Tab then Return answering
// with the other one, Escape always answering false, and a close by other means giving the
// default.
void TJaNeiFormTest::answers_data() {
    QTest::addColumn<bool>("defaultYes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Yes button, default no") << false << "Yes"
                                            << "NeiKnapp" << true;
    QTest::newRow("No button, default yes") << true << "No"
                                            << "JaKnapp" << false;
    QTest::newRow("Return on default yes") << true << "Return"
                                           << "JaKnapp" << true;
    QTest::newRow("Return on default no") << false << "Return"
                                          << "NeiKnapp" << false;
    QTest::newRow("keypad Enter on default yes") << true << "Enter"
                                                 << "JaKnapp" << true;
    QTest::newRow("Return on the button tabbed to") << true << "Tab Return"
                                                    << "JaKnapp" << false;
    QTest::newRow("Escape on default yes") << true << "Escape"
                                           << "JaKnapp" << false;
    QTest::newRow("Escape on default no") << false << "Escape"
                                          << "NeiKnapp" << false;
    QTest::newRow("closed otherwise, default yes") << true << "close"
                                                   << "JaKnapp" << true;
    QTest::newRow("closed otherwise, default no") << false << "close"
                                                  << "NeiKnapp" << false;
}

// No count down is passed, so no bar, timer or busy cursor is expected; leftOpen false shows that
// each action closed the window by itself.
void TJaNeiFormTest::answers() {
    QFETCH(bool, defaultYes);
    QFETCH(QString, action);
    QFETCH(QString, focus);
    QFETCH(bool, expected);
    Shown shown;
    Answer(shown, action);
    const bool answer = tavlesrv::AskYesNo(m_bench->Context(), "Lagre fila?", defaultYes);
    QVERIFY(shown.seen);
    QVERIFY(!shown.leftOpen);
    QCOMPARE(answer, expected);
    QCOMPARE(shown.question, "Lagre fila?");
    QCOMPARE(shown.focus, focus);
    QVERIFY(!shown.busyCursor);
    QVERIFY(!shown.barVisible);
    QVERIFY(!shown.timerActive);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TJaNeiFormTest::countDownTicksToDefault_data() {
    QTest::addColumn<bool>("defaultYes");
    QTest::newRow("default yes") << true;
    QTest::newRow("default no") << false;
}

void TJaNeiFormTest::countDownTicksToDefault() {
    QFETCH(bool, defaultYes);
    // A step that never comes by itself: the test drives the ticks.
    Shown shown;
    QList<int> values;
    bool openAfter99 = false;
    bool barAfter99 = false;
    // With a one-hour step the timer never fires during the test, so the callback calls
    // Timer1Timer by hand. The bar starts at 0 and stands at 99 after 99 calls, with the window
    // and bar still visible. The hundredth call closes the window, and the answer must be the
    // default.
    Answer(shown, "", [&](QWidget* modal) {
        auto* form = qobject_cast<TJaNeiForm*>(modal);
        auto* bar = modal->findChild<QProgressBar*>("ProgressBar1");
        values << bar->value();
        for (int tick = 1; tick < 100; ++tick) form->Timer1Timer();
        values << bar->value();
        openAfter99 = modal->isVisible();
        barAfter99 = bar->isVisible();
        form->Timer1Timer();
    });
    const bool answer =
        tavlesrv::AskYesNo(m_bench->Context(), "Stoppe?", defaultYes, {true, 1h});
    QVERIFY(shown.seen);
    QCOMPARE(answer, defaultYes);
    QVERIFY(shown.barVisible);
    QVERIFY(shown.timerActive);
    // 1h is 3600000 ms: the timer interval is the step passed in, as countDownRunsByItself also
    // shows with 1 ms.
    QCOMPARE(shown.timerInterval, 3600000);
    QCOMPARE(values, QList<int>({0, 99}));
    QVERIFY(openAfter99);
    QVERIFY(barAfter99);
}

void TJaNeiFormTest::answeringStopsTheCountDown_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("expected");
    QTest::newRow("No") << "NeiKnapp" << false;
    QTest::newRow("Yes") << "JaKnapp" << true;
}

// SetInnBo(!expected) makes the default the opposite of the button clicked, so the value of InnBo
// afterwards can only come from the click.
void TJaNeiFormTest::answeringStopsTheCountDown() {
    QFETCH(QString, button);
    QFETCH(bool, expected);
    TJaNeiForm form(m_bench->screens);
    form.SetInnBo(!expected);
    form.SetCountDown(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* timer = form.findChild<QTimer*>("Timer1");
    auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
    QVERIFY(timer->isActive());
    QVERIFY(bar->isVisible());
    form.findChild<QPushButton*>(button)->click();
    QVERIFY(!form.isVisible());
    QVERIFY(!timer->isActive());
    QCOMPARE(form.InnBo(), expected);
}

void TJaNeiFormTest::countDownRunsByItself_data() {
    QTest::addColumn<bool>("defaultYes");
    QTest::newRow("default yes") << true;
    QTest::newRow("default no") << false;
}

// With a 1 ms step the ticks pass in real time; the empty action means only the count down can
// close the window, so the answer must be the default.
void TJaNeiFormTest::countDownRunsByItself() {
    QFETCH(bool, defaultYes);
    Shown shown;
    Answer(shown, "");
    const bool answer =
        tavlesrv::AskYesNo(m_bench->Context(), "Stoppe?", defaultYes, {true, 1ms});
    QVERIFY(shown.seen);
    QVERIFY(shown.barVisible);
    QCOMPARE(shown.timerInterval, 1);
    QCOMPARE(answer, defaultYes);
}

void TJaNeiFormTest::timeoutAppliesOnlyToNextQuestion_data() {
    QTest::addColumn<QString>("firstAction");  // empty: left to count down
    QTest::newRow("first counted down") << "";
    QTest::newRow("first answered by hand") << "No";
}

// The first question counts down and the second does not. Whether the first ended by its count
// down or by hand, the second must show neither a running timer nor the bar, so the count down
// setting does not carry from one AskYesNo call to the next.
void TJaNeiFormTest::timeoutAppliesOnlyToNextQuestion() {
    QFETCH(QString, firstAction);
    Shown first;
    Answer(first, firstAction);
    tavlesrv::AskYesNo(m_bench->Context(), "Første?", true, {true, 1ms});
    QVERIFY(first.timerActive);

    Shown second;
    Answer(second, "No");
    const bool answer = tavlesrv::AskYesNo(m_bench->Context(), "Andre?", true);
    QVERIFY(second.seen);
    QVERIFY(!second.timerActive);
    QVERIFY(!second.barVisible);
    QCOMPARE(answer, false);
}

void TJaNeiFormTest::longQuestionWidensWindow_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("widened");
    QTest::newRow("short") << "Lagre?" << false;
    QTest::newRow("long") << QString(120, 'W') << true;
}

void TJaNeiFormTest::longQuestionWidensWindow() {
    QFETCH(QString, question);
    QFETCH(bool, widened);
    Shown shown;
    int textWidth = 0;
    int noLeft = 0;
    Answer(shown, "Yes", [&](QWidget* modal) {
        auto* label = modal->findChild<QLabel*>("Label1");
        // Measured with the label's own font, the same width the window is sized from.
        textWidth = QFontMetrics(label->font()).horizontalAdvance(question);
        noLeft = modal->findChild<QPushButton*>("NeiKnapp")->x();
    });
    tavlesrv::AskYesNo(m_bench->Context(), question, true);
    QVERIFY(shown.seen);
    // The window widens only when text width plus 50 passes 812, and then to exactly that width;
    // the short row must stay at 812 and the long one must go past it.
    QCOMPARE(textWidth + 50 > 812, widened);
    QCOMPARE(shown.size, QSize(widened ? textWidth + 50 : 812, 267));
    // The buttons stay centred on the wider window.
    QCOMPARE(noLeft, shown.size.width() / 2 + 45);
}

void TJaNeiFormTest::placement_data() {
    QTest::addColumn<QRect>("active");  // null: no active window
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QPoint>("expected");
    const QList<QRect> single{{0, 0, 1920, 1080}};
    const QList<QRect> pair{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    // The window is 812 x 267: half is 406 x 133.
    QTest::newRow("no active window: desktop centre") << QRect() << single << QPoint(554, 407);
    // Two side-by-side monitors make a desktop 3840 wide, centred at x 1920.
    QTest::newRow("no active window, two monitors") << QRect() << pair << QPoint(1920 - 406, 407);
    QTest::newRow("centred on the active window")
        << QRect(100, 100, 800, 600) << single << QPoint(94, 267);
    QTest::newRow("near the right edge: pulled left")
        << QRect(1700, 100, 400, 300) << single << QPoint(1108, 117);
    QTest::newRow("right edge of the second monitor")
        << QRect(3500, 100, 300, 300) << pair << QPoint(3028, 117);
    QTest::newRow("on the second monitor: kept")
        << QRect(3000, 100, 400, 300) << pair << QPoint(2794, 117);
    QTest::newRow("above the desktop: 20 from top")
        << QRect(500, -500, 400, 300) << single << QPoint(294, 20);
    QTest::newRow("left of the desktop: 20 from left")
        << QRect(-600, 300, 400, 300) << single << QPoint(20, 317);
    // Centring gives (-356, -83); both are held at 20.
    QTest::newRow("near the top-left corner") << QRect(0, 0, 100, 100) << single << QPoint(20, 20);
}

void TJaNeiFormTest::placement() {
    QFETCH(QRect, active);
    QFETCH(QList<QRect>, monitors);
    QFETCH(QPoint, expected);
    m_bench->screens.SetMonitors(monitors);
    // A null QRect in the row means no active window.
    if (!active.isNull()) {
        m_active = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        m_active->setGeometry(active);
        m_active->show();
        m_active->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_active.get()));
        // The window is frameless, so its frame geometry must equal the rectangle the expected
        // point was worked out from.
        QCOMPARE(m_active->frameGeometry(), active);
    } else {
        // QTRY polls, because the window a previous row made active may take a few events to be
        // gone.
        QTRY_VERIFY(QApplication::activeWindow() == nullptr);
    }
    Shown shown;
    Answer(shown, "Yes");
    tavlesrv::AskYesNo(m_bench->Context(), "Hent omsetjingsfila?", false);
    QVERIFY(shown.seen);
    QCOMPARE(shown.pos, expected);
}

QTEST_MAIN(TJaNeiFormTest)
#include "TJaNeiFormTest.moc"
