/*
 * Qt Test suite for the window-position picker (TSelectWindowForm) that opens over a sizeable
 * target window, and for the free functions that move a window by layout code, monitor or preset
 * size. For each test, init builds a fresh DialogTestBench, and MakeTarget creates the target from
 * the bench's context. Pick installs a shown-hook and then calls ShowPositionPicker. The hook
 * copies the picker's state into an Opened record, runs the test's action on the live picker, and
 * closes the picker if the action left it open. Data-driven tests feed monitor lists, layout codes
 * and target rectangles and compare the target's resulting geometry or the stored settings.
 * cleanup clears the hook, destroys the target before the bench, and asserts that no picker window
 * survives.
 */
#include "ui/frame/TSelectWindowForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/frame/DialogPalette.h"
#include "ui/frame/TDialogSizeableForm.h"

using tavlesrv::DialogContext;
using tavlesrv::TDialogSizeableForm;
using tavlesrv::TSelectWindowForm;
using tavlesrv::TWindowFrameList;
using tavlesrv::test::DialogTestBench;

namespace {

// A sizeable window whose picker is the real one; the frame-less target of the tests.
class Target : public TDialogSizeableForm {
public:
    // Adds nothing to TDialogSizeableForm; MakeTarget always names it "Editor" and passes the
    // bench's context.
    Target(const QString& name, const DialogContext& context)
        : TDialogSizeableForm(name, context) {}
};

// What the picker looked like and did while it was open.
struct Opened {
    // How many times the shown-hook ran for one ShowPositionPicker call; pickerPlacement expects
    // exactly 1.
    int count = 0;
    QPoint pos;
    QPoint formPos;
    // True only if the picker was QApplication's active modal widget at the moment the hook ran,
    // i.e. the picker is already modal when the hook fires.
    bool modal = false;
    // Read after the action and before Pick's forced close, so a layout or size click that closes
    // the picker leaves this false.
    bool stayedOpen = false;  // still open after the action: the test closed it
    // Zero-based SelectedMonitor() as read inside the hook; -1 stays only if the hook never ran.
    int selectedMonitor = -1;
    QString sizeLabel;
    // Texts of the enabled monitor buttons, in the order 1 to 4.
    QStringList enabledMonitorButtons;
    // Texts of the checked monitor buttons concatenated, so "" means none was checked and two
    // checked buttons would read as e.g. "12".
    QString pressedMonitorButton;
};

// Left offset of the "FirstPanel" child inside the form; the maximise test reads it as the border
// width, 2 normally and 0 once the window fills the work area.
int FramePadding(const QWidget& form) {
    return form.findChild<QWidget*>("FirstPanel")->geometry().left();
}

}  // namespace

// One bench and at most one target live per test function or data row; both are rebuilt in init
// and torn down in cleanup.
class TSelectWindowFormTest : public QObject {
    Q_OBJECT

private slots:
    // SelectedMonitor is read and written through free functions and outlives a single test, so
    // each test starts it at 0. The default frame 100,50,1200,800 is what the Kvernstad test
    // overrides.
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
        m_bench->store->PutSettingInt("s_SetupNewWindow", 3);
        SetFrame(100, 50, 1200, 800);
        tavlesrv::SetSelectedMonitor(0);
    }
    // The hook installed by Pick captures a local of Pick by reference, so it is cleared before
    // anything else runs. The target was made from m_bench->Context(), so it goes before the
    // bench.
    void cleanup() {
        tavlesrv::SetPositionPickerShownHook({});
        m_target.reset();
        m_bench.reset();
        // Every picker must be destroyed, not merely hidden, by the end of each test (see
        // Pickers).
        QCOMPARE(Pickers(), 0);
    }

    void layoutFollowsTheDesign();
    void onlyPaintedPartsShow();
    void setWindowLayoutOnAWindow_data();
    void setWindowLayoutOnAWindow();
    void pickerPlacement_data();
    void pickerPlacement();
    void monitorButtonsFollowTheMonitors_data();
    void monitorButtonsFollowTheMonitors();
    void layoutButtons_data();
    void layoutButtons();
    void layoutsApplyToTheMonitorOfThePicker();
    void layoutButtonsShareOneGroup();
    void monitorButtons_data();
    void monitorButtons();
    void sizeButtons_data();
    void sizeButtons();
    void rotateSwaps();
    void saveAsDefaultWritesTheFrame();
    void kvernstadAppliesTheDefaultFrame();
    void dokkvinduKeepsThePickerOpen();
    void closePictureAndLeavingClose();
    void waitsUntilClosed();
    void maximisePictureOpensThePicker();
    void maximisePictureLayoutThenBorder();

private:
    // Writes the four WinFrame* settings that "Save as default" overwrites and "Kvernstad"
    // applies.
    void SetFrame(int left, int top, int width, int height) {
        m_bench->store->PutSettingInt("WinFrameLeft", left);
        m_bench->store->PutSettingInt("WinFrameTop", top);
        m_bench->store->PutSettingInt("WinFrameWidth", width);
        m_bench->store->PutSettingInt("WinFrameHeight", height);
    }
    // Replaces, and so destroys, any earlier target; a reference from an earlier call must not be
    // used after this. The target is not shown unless the test calls show().
    Target& MakeTarget(const QRect& frame) {
        m_target = std::make_unique<Target>("Editor", m_bench->Context());
        m_target->setGeometry(frame);
        return *m_target;
    }
    // topLevelWidgets() also lists hidden widgets, so a closed but still living picker is counted.
    static int Pickers() {
        int found = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "SelectWindowForm") ++found;
        return found;
    }
    // Opens the picker for target through ShowPositionPicker; action runs on the shown
    // picker. A picker the action leaves open is closed (and noted) so no test hangs.
    Opened Pick(QWidget& target, const std::function<void(TSelectWindowForm&)>& action = {}) {
        // Filled by the hook while ShowPositionPicker runs, so it is complete when Pick returns.
        Opened opened;
        // Must be installed before ShowPositionPicker, which calls it once the picker is shown;
        // action is captured by copy because the caller's temporary may be gone by then.
        tavlesrv::SetPositionPickerShownHook([&opened, action](TSelectWindowForm& picker) {
            ++opened.count;
            opened.pos = picker.pos();
            // Compared with pos in pickerPlacement, so the frame list and the top-level window
            // must agree on where the picker stands.
            opened.formPos = picker.WindowFrameList1()->FormPos();
            opened.modal = QApplication::activeModalWidget() == &picker;
            opened.selectedMonitor = tavlesrv::SelectedMonitor();
            TWindowFrameList* list = picker.WindowFrameList1();
            opened.sizeLabel = list->SizeLabel()->text();
            // Exactly four monitor buttons are expected; with five monitors the fifth has no
            // button.
            for (int n = 1; n <= 4; ++n) {
                if (list->MonitorButton(n)->isEnabled())
                    opened.enabledMonitorButtons << list->MonitorButton(n)->text();
                if (list->MonitorButton(n)->isChecked())
                    opened.pressedMonitorButton += list->MonitorButton(n)->text();
            }
            if (action) action(picker);
            // Recorded before the forced close so the test can tell whether its own click closed
            // the picker.
            opened.stayedOpen = picker.isVisible();
            // Without this close ShowPositionPicker would keep waiting in the picker's loop (see
            // waitsUntilClosed).
            if (picker.isVisible()) picker.close();
        });
        // Returns only after the picker has closed; the hook has run by then.
        tavlesrv::ShowPositionPicker(target, m_bench->Context());
        return opened;
    }

    // Owns the settings store, the simulated screens and the DialogContext used by every target
    // and picker.
    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<Target> m_target;
};

// Checks fixed sizes and positions: the picker is 347 x 731, and most checks compare against the
// column boundary at x 170 and Panel6's top at y 515.
void TSelectWindowFormTest::layoutFollowsTheDesign() {
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    Pick(target, [](TSelectWindowForm& picker) {
        QCOMPARE(picker.objectName(), "SelectWindowForm");
        // The width 347 is the figure the placement tests subtract from the target's right edge.
        QCOMPARE(picker.size(), QSize(347, 731));
        QCOMPARE(picker.windowTitle(), QString::fromUtf8("Vel posisjon på skjerm"));
        QVERIFY(picker.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(picker.windowFlags() & Qt::WindowStaysOnTopHint);
        // A translucent background lets unpainted areas show through; onlyPaintedPartsShow checks
        // the pixels.
        QVERIFY(picker.testAttribute(Qt::WA_TranslucentBackground));

        TWindowFrameList* list = picker.WindowFrameList1();
        QCOMPARE(list->objectName(), "WindowFrameList1");
        QCOMPARE(list->geometry(), QRect(0, 0, 347, 731));
        QCOMPARE(picker.Panel6()->objectName(), "Panel6");
        QCOMPARE(picker.Panel6()->geometry(), QRect(8, 515, 159, 204));
        QCOMPARE(picker.Panel6()->palette().color(QPalette::Window),
                 tavlesrv::DialogPalette::Current().PickerPanelColor);

        QCOMPARE(picker.findChild<QLabel*>("MonitorLabel")->text(), "Monitor no.");
        // No SetMonitors call here, so the label reflects the bench's default screen, 1920x1080.
        QCOMPARE(list->SizeLabel()->text(), "1920x1080");
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(list->MonitorButton(n)->text(), QString::number(n));
            QCOMPARE(list->MonitorButton(n)->size(), QSize(36, 22));
            // All four monitor buttons sit in the top strip, ending above y 57.
            QVERIFY(list->MonitorButton(n)->geometry().bottom() < 57);
        }
        // The box starts checked, so layouts keep the task bar unless a test unchecks it.
        QVERIFY(list->ShowTaskbarBox()->isChecked());
        QCOMPARE(list->ShowTaskbarBox()->text(), "Show taskbar");
        QVERIFY(list->ShowTaskbarBox()->x() >= 170);
        QVERIFY(picker.findChild<QLabel*>("CloseImage")->x() > 300);

        QCOMPARE(list->LayoutButton(0)->text(), "Full Screen");
        QCOMPARE(list->KvernstadButton()->text(), "Kvernstad");
        // Layout 5 is the one button without a caption.
        QCOMPARE(list->LayoutButton(5)->text(), QString());
        QCOMPARE(list->LayoutButton(25)->text(), "Dokkvindu");

        // Two top strips, four tiles of 150 x 92 on the left, six of 157 x 92 on the
        // right, 10 pixels apart.
        const std::vector<QRect>& tiles = list->Tiles();
        // Indices 0 and 1 are the top strips, 2 to 5 the left column and 6 to 11 the right column.
        QCOMPARE(tiles.size(), std::size_t(12));
        for (std::size_t i = 2; i < 6; ++i) {
            QCOMPARE(tiles[i].size(), QSize(150, 92));
            QVERIFY(tiles[i].right() < 170);
            // QRect::bottom() is top + height - 1, so top minus the previous bottom minus 1 counts
            // the empty rows; with a previous bottom of 101 and a top of 112 that gives 10.
            if (i > 2) QCOMPARE(tiles[i].top() - tiles[i - 1].bottom() - 1, 10);
        }
        // The left column must end above Panel6, which starts at y 515.
        QVERIFY(tiles[5].bottom() < 515);
        for (std::size_t i = 6; i < 12; ++i) {
            QCOMPARE(tiles[i].size(), QSize(157, 92));
            QVERIFY(tiles[i].left() >= 170 && tiles[i].right() < 347);
            if (i > 6) QCOMPARE(tiles[i].top() - tiles[i - 1].bottom() - 1, 10);
        }
        QVERIFY(tiles[11].bottom() < 731);
        // Each button sits in its tile: Full Screen, Kvernstad, layout 5, Dokkvindu.
        QVERIFY(tiles[2].contains(list->LayoutButton(0)->geometry()));
        QVERIFY(tiles[3].contains(list->KvernstadButton()->geometry()));
        QVERIFY(tiles[4].contains(list->LayoutButton(5)->geometry()));
        QVERIFY(tiles[5].contains(list->LayoutButton(25)->geometry()));

        // The buttons mirror their parts: left half left of right half, top above bottom,
        // the columns side by side, the quarters and the ninths in reading order.
        const auto at = [list](int code) { return list->LayoutButton(code)->geometry(); };
        // Tile 6 holds the halves 3 and 4 side by side, tile 7 the halves 1 and 2 stacked, tile 8
        // the thirds 6 to 8, tile 9 the quarters 12 to 15, tile 10 the rows 9 to 11 and tile 11
        // the ninths 16 to 24.
        QVERIFY(tiles[6].contains(at(3)) && tiles[6].contains(at(4)));
        QVERIFY(at(3).right() < at(4).left() && at(3).top() == at(4).top());
        QCOMPARE(at(3).size(), at(4).size());
        QVERIFY(tiles[7].contains(at(1)) && tiles[7].contains(at(2)));
        QVERIFY(at(1).bottom() < at(2).top() && at(1).width() == at(2).width());
        for (int code : {6, 7, 8}) QVERIFY(tiles[8].contains(at(code)));
        QVERIFY(at(6).right() < at(7).left() && at(7).right() < at(8).left());
        for (int code : {12, 13, 14, 15}) QVERIFY(tiles[9].contains(at(code)));
        QVERIFY(at(12).right() < at(13).left() && at(12).bottom() < at(14).top());
        QVERIFY(at(14).right() < at(15).left() && at(13).bottom() < at(15).top());
        for (int code : {9, 10, 11}) QVERIFY(tiles[10].contains(at(code)));
        QVERIFY(at(9).bottom() < at(10).top() && at(10).bottom() < at(11).top());
        for (int code = 16; code <= 24; ++code) {
            QVERIFY(tiles[11].contains(at(code)));
            // Reading order of the ninths: code 20 gives (20 - 16) % 3 = 1 and (20 - 16) / 3 = 1,
            // the middle cell, so it must lie right of 19 and below 17.
            const int column = (code - 16) % 3, row = (code - 16) / 3;
            if (column > 0) QVERIFY(at(code - 1).right() < at(code).left());
            if (row > 0) QVERIFY(at(code - 3).bottom() < at(code).top());
        }
        // Layout 5 is centred in its tile at three quarters of its inside.
        QCOMPARE(at(5).center(), tiles[4].center());

        QCOMPARE(picker.SizeButton(0)->text(), "1024x768");
        QCOMPARE(picker.SizeButton(1)->text(), "1366x768");
        QCOMPARE(picker.SizeButton(2)->text(), "1600x900");
        QCOMPARE(picker.SizeButton(3)->text(), "1920x1080");
        QCOMPARE(picker.RotateButton()->text(), QString::fromUtf8("Rotate 90°"));
        QCOMPARE(picker.SaveDefaultButton()->text(), "Save as default");
        for (int i = 0; i < 4; ++i) QCOMPARE(picker.SizeButton(i)->height(), 22);
        QCOMPARE(picker.RotateButton()->height(), 22);
        QCOMPARE(picker.SaveDefaultButton()->height(), 30);
        QVERIFY(picker.SizeButton(0)->y() < picker.SizeButton(3)->y());
        QVERIFY(picker.SizeButton(3)->y() < picker.RotateButton()->y());
        QVERIFY(picker.RotateButton()->y() < picker.SaveDefaultButton()->y());
        // Panel6's rect() is in its own coordinates, so this passes only when the button's
        // geometry is given relative to Panel6.
        QVERIFY(picker.Panel6()->rect().contains(picker.SaveDefaultButton()->geometry()));
    });
}

// Grabs the picker into an image and reads alpha: 0 where nothing was painted, 255 on a tile.
void TSelectWindowFormTest::onlyPaintedPartsShow() {
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    Pick(target, [](TSelectWindowForm& picker) {
        const QImage picture = picker.grab().toImage();
        const std::vector<QRect>& tiles = picker.WindowFrameList1()->Tiles();
        // Between the columns and between two tiles: nothing.
        QCOMPARE(picture.pixelColor(170, 300).alpha(), 0);
        QCOMPARE(picture.pixelColor(250, tiles[6].bottom() + 5).alpha(), 0);
        // The bottom-right pixel of the 347 x 731 picker.
        QCOMPARE(picture.pixelColor(346, 730).alpha(), 0);
        // Tile, panel: opaque.
        QCOMPARE(picture.pixelColor(tiles[6].left() + 3, tiles[6].center().y()).alpha(), 255);
        // Point 10, 715 lies inside Panel6 (x 8 to 166, y 515 to 718).
        QCOMPARE(picture.pixelColor(10, 515 + 200),
                 tavlesrv::DialogPalette::Current().PickerPanelColor);
    });
}

// Calls SetWindowLayout directly with a layout code, a task-bar flag and a zero-based monitor
// index. Codes outside 0 to 25 and unknown monitors leave the window unchanged, while code 25
// ignores the monitor entirely.
void TSelectWindowFormTest::setWindowLayoutOnAWindow_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("keepTaskbar");
    QTest::addColumn<int>("monitor");
    QTest::addColumn<QRect>("expected");
    const QRect start(300, 200, 800, 600);
    // Monitors: 1920 x 1080 (task bar 40) and 1000 x 750 at 1920, -100.
    QTest::newRow("4 kept") << 4 << true << 0 << QRect(960, 0, 960, 1040);
    QTest::newRow("2 kept") << 2 << true << 0 << QRect(0, 520, 1920, 520);
    // Three quarters centred: 1920 * 3 / 4 = 1440 and 1080 * 3 / 4 = 810, with left (1920 - 1440)
    // / 2 = 240 and top (1080 - 810) / 2 = 135.
    QTest::newRow("5 whole") << 5 << false << 0 << QRect(240, 135, 1440, 810);
    // Third column of the second monitor: 1000 / 3 = 333 wide, left 1920 + 2 * 333 = 2586, full
    // height 750 from top -100.
    QTest::newRow("8 second") << 8 << false << 1 << QRect(2586, -100, 333, 750);
    // The second monitor also loses 40 for the task bar: 750 - 40 = 710.
    QTest::newRow("0 second kept") << 0 << true << 1 << QRect(1920, -100, 1000, 710);
    // Code 25 always gives 0,0,1024,640, whatever monitor is passed, even one that does not exist.
    QTest::newRow("25") << 25 << true << 1 << QRect(0, 0, 1024, 640);
    QTest::newRow("25 without such a monitor") << 25 << true << 7 << QRect(0, 0, 1024, 640);
    QTest::newRow("26 unchanged") << 26 << true << 0 << start;
    QTest::newRow("-1 unchanged") << -1 << false << 0 << start;
    QTest::newRow("no such monitor: unchanged") << 0 << false << 2 << start;
    QTest::newRow("negative monitor: unchanged") << 3 << false << -1 << start;
}

// Two monitors, the second 1000 x 750 and raised 100 pixels above the first.
void TSelectWindowFormTest::setWindowLayoutOnAWindow() {
    QFETCH(int, code);
    QFETCH(bool, keepTaskbar);
    QFETCH(int, monitor);
    QFETCH(QRect, expected);
    m_bench->screens.SetMonitors({{0, 0, 1920, 1080}, {1920, -100, 1000, 750}});
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    tavlesrv::SetWindowLayout(target, code, keepTaskbar, monitor, m_bench->screens);
    QCOMPARE(target.geometry(), expected);
    // Checked alongside geometry: the layout must leave nothing around the client area.
    QCOMPARE(target.frameGeometry(), expected);
}

// The picker's right edge lines up with the target's, and its top with the target's top unless
// that would push it past the 1080-high screen.
void TSelectWindowFormTest::pickerPlacement_data() {
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QPoint>("expected");
    // Right edges aligned: left = target left + target width - 347.
    QTest::newRow("at the target's top") << QRect(300, 200, 800, 600) << QPoint(753, 200);
    // 349 + 731 = 1080, the last top that still fits.
    QTest::newRow("ends exactly at the bottom") << QRect(300, 349, 800, 600) << QPoint(753, 349);
    QTest::newRow("near the bottom: moved up") << QRect(300, 700, 800, 300) << QPoint(753, 349);
    // 350 + 731 = 1081 overflows by one, so the top is pulled back to 349.
    QTest::newRow("one pixel too low") << QRect(300, 350, 800, 600) << QPoint(753, 349);
    // 100 + 200 - 347 = -47: the left side is not clamped.
    QTest::newRow("narrow window: picker sticks out left")
        << QRect(100, 0, 200, 300) << QPoint(-47, 0);
}

// With no action the target keeps its geometry and the picker is still destroyed after Pick's
// close.
void TSelectWindowFormTest::pickerPlacement() {
    QFETCH(QRect, target);
    QFETCH(QPoint, expected);
    Target& window = MakeTarget(target);
    QCOMPARE(window.geometry(), target);
    const Opened opened = Pick(window);
    QCOMPARE(opened.count, 1);
    QVERIFY(opened.modal);
    QCOMPARE(opened.pos, expected);
    QCOMPARE(opened.formPos, expected);
    // Nothing pressed: the target is where it was, and the picker is gone.
    QCOMPARE(window.geometry(), target);
    QCOMPARE(Pickers(), 0);
}

// Monitor buttons are enabled for at most four monitors, and the selected monitor is the one
// holding the picker's top-left point, which is target right - 347 and target top.
void TSelectWindowFormTest::monitorButtonsFollowTheMonitors_data() {
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("selected");

    const QRect onFirst(300, 200, 800, 600);
    QTest::newRow("one monitor") << QList<QRect>{{0, 0, 1920, 1080}} << onFirst << QStringList{"1"}
                                 << "1" << 0;
    const QList<QRect> two{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    QTest::newRow("two, on the first") << two << onFirst << QStringList{"1", "2"} << "1" << 0;
    // The picker opens at 2100 + 800 - 347 = 2553, 10, which is on the second monitor.
    QTest::newRow("two, on the second near its top")
        << two << QRect(2100, 10, 800, 600) << QStringList{"1", "2"} << "2" << 1;
    const QList<QRect> three{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {-1920, 0, 1920, 1080}};
    // The picker opens at -1500 + 453 = -1047, on the third monitor (x -1920 to 0).
    QTest::newRow("three, on the third")
        << three << QRect(-1500, 100, 800, 600) << QStringList{"1", "2", "3"} << "3" << 2;
    const QList<QRect> four{
        {0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {-1920, 0, 1920, 1080}, {0, -1080, 1920, 1080}};
    // The picker opens at 653, -1000, on the fourth monitor (y -1080 to 0).
    QTest::newRow("four, on the fourth")
        << four << QRect(200, -1000, 800, 600) << QStringList{"1", "2", "3", "4"} << "4" << 3;
    QList<QRect> five = four;
    five << QRect(3840, 0, 1920, 1080);
    // The picker opens at 4453, 100, on the fifth monitor; selection becomes 4 but no button
    // stands for it.
    QTest::newRow("five, on the fifth: no button pressed")
        << five << QRect(4000, 100, 800, 600) << QStringList{"1", "2", "3", "4"} << "" << 4;
    // The picker opens at 4453, 50, right of every monitor; the second one, ending at 3840, is
    // chosen.
    QTest::newRow("picker off every monitor: the nearest")
        << two << QRect(4000, 50, 800, 600) << QStringList{"1", "2"} << "2" << 1;
}

void TSelectWindowFormTest::monitorButtonsFollowTheMonitors() {
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, target);
    QFETCH(QStringList, enabled);
    QFETCH(QString, pressed);
    QFETCH(int, selected);
    m_bench->screens.SetMonitors(monitors);
    // An impossible value, so any match with `selected` must come from the picker opening.
    tavlesrv::SetSelectedMonitor(99);
    const Opened opened = Pick(MakeTarget(target));
    QCOMPARE(opened.enabledMonitorButtons, enabled);
    QCOMPARE(opened.pressedMonitorButton, pressed);
    QCOMPARE(opened.selectedMonitor, selected);
    QCOMPARE(tavlesrv::SelectedMonitor(), selected);
    // The size label shows the (primary) screen.
    QCOMPARE(opened.sizeLabel, "1920x1080");
}

// Shown task bar: halves of 1040 are 520, thirds are 1040 / 3 = 346 truncated, giving offsets 346
// and 692. Hidden: halves of 1080 are 540, thirds 360. Codes 16, 20 and 24 are the corner, middle
// and opposite corner of the ninths.
void TSelectWindowFormTest::layoutButtons_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("showTaskbar");
    QTest::addColumn<QRect>("expected");
    const struct {
        int code;
        QRect kept;
        QRect whole;
    } rows[] = {
        {0, {0, 0, 1920, 1040}, {0, 0, 1920, 1080}},
        {1, {0, 0, 1920, 520}, {0, 0, 1920, 540}},
        {2, {0, 520, 1920, 520}, {0, 540, 1920, 540}},
        {3, {0, 0, 960, 1040}, {0, 0, 960, 1080}},
        {4, {960, 0, 960, 1040}, {960, 0, 960, 1080}},
        {5, {240, 130, 1440, 780}, {240, 135, 1440, 810}},
        {6, {0, 0, 640, 1040}, {0, 0, 640, 1080}},
        {7, {640, 0, 640, 1040}, {640, 0, 640, 1080}},
        {8, {1280, 0, 640, 1040}, {1280, 0, 640, 1080}},
        {9, {0, 0, 1920, 346}, {0, 0, 1920, 360}},
        {10, {0, 346, 1920, 346}, {0, 360, 1920, 360}},
        {11, {0, 692, 1920, 346}, {0, 720, 1920, 360}},
        {12, {0, 0, 960, 520}, {0, 0, 960, 540}},
        {13, {960, 0, 960, 520}, {960, 0, 960, 540}},
        {14, {0, 520, 960, 520}, {0, 540, 960, 540}},
        {15, {960, 520, 960, 520}, {960, 540, 960, 540}},
        {16, {0, 0, 640, 346}, {0, 0, 640, 360}},
        {20, {640, 346, 640, 346}, {640, 360, 640, 360}},
        {24, {1280, 692, 640, 346}, {1280, 720, 640, 360}},
    };
    // Two rows per code: task bar shown and hidden.
    for (const auto& row : rows) {
        QTest::addRow("layout %d, task bar shown", row.code) << row.code << true << row.kept;
        QTest::addRow("layout %d, task bar hidden", row.code) << row.code << false << row.whole;
    }
}

void TSelectWindowFormTest::layoutButtons() {
    QFETCH(int, code);
    QFETCH(bool, showTaskbar);
    QFETCH(QRect, expected);
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    const Opened opened = Pick(target, [code, showTaskbar](TSelectWindowForm& picker) {
        TWindowFrameList* list = picker.WindowFrameList1();
        // The box starts checked, so one click hides the task bar.
        if (!showTaskbar) list->ShowTaskbarBox()->click();
        QCOMPARE(list->ShowTaskbar(), showTaskbar);
        // A layout click closes the picker, which the stayedOpen check below relies on.
        QTest::mouseClick(list->LayoutButton(code), Qt::LeftButton);
    });
    QVERIFY(!opened.stayedOpen);
    QCOMPARE(target.geometry(), expected);
}

// Layouts use the monitor under the picker, not the first monitor, and the monitor buttons do not
// override it.
void TSelectWindowFormTest::layoutsApplyToTheMonitorOfThePicker() {
    m_bench->screens.SetMonitors({{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}});
    // Near the top of the second monitor: the picker's left and top lie on it.
    Target& target = MakeTarget(QRect(2200, 30, 1000, 700));
    Opened opened = Pick(target, [](TSelectWindowForm& picker) {
        // Picker left = 2200 + 1000 - 347 = 2853, inside the second monitor, which starts at x
        // 1920.
        QCOMPARE(picker.pos(), QPoint(2200 + 1000 - 347, 30));
        picker.WindowFrameList1()->LayoutButton(4)->click();
    });
    QVERIFY(!opened.stayedOpen);
    QCOMPARE(opened.pressedMonitorButton, "2");
    // Right half of 2560 x (1440 - 40).
    QCOMPARE(target.geometry(), QRect(1920 + 1280, 0, 1280, 1400));

    // The picker opened for it now stands on the second monitor too: layout 16 there.
    opened = Pick(target, [](TSelectWindowForm& picker) {
        picker.WindowFrameList1()->LayoutButton(16)->click();
    });
    QCOMPARE(target.geometry(), QRect(1920, 0, 853, 466));

    // A monitor button does not outlast the picker's own monitor for the layouts.
    opened = Pick(target, [](TSelectWindowForm& picker) {
        picker.WindowFrameList1()->MonitorButton(1)->click();
        QCOMPARE(tavlesrv::SelectedMonitor(), 0);
        picker.WindowFrameList1()->LayoutButton(0)->click();
        QCOMPARE(tavlesrv::SelectedMonitor(), 1);
    });
    QCOMPARE(target.geometry(), QRect(1920, 0, 2560, 1400));
}

// Layout codes 0 to 25 are the group ids and the Kvernstad button has kKvernstadId, so the group
// holds 27 buttons; exclusivity means checking one unchecks another.
void TSelectWindowFormTest::layoutButtonsShareOneGroup() {
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    Pick(target, [](TSelectWindowForm& picker) {
        TWindowFrameList* list = picker.WindowFrameList1();
        QButtonGroup* group = list->LayoutGroup();
        QVERIFY(group->exclusive());
        for (int code = 0; code <= 25; ++code) {
            QVERIFY(list->LayoutButton(code));
            QCOMPARE(group->id(list->LayoutButton(code)), code);
            QVERIFY(list->LayoutButton(code)->isCheckable());
        }
        QCOMPARE(group->id(list->KvernstadButton()), TWindowFrameList::kKvernstadId);
        QCOMPARE(group->buttons().size(), 27);
        QVERIFY(list->MonitorGroup()->exclusive());
        QCOMPARE(list->MonitorGroup()->buttons().size(), 4);
        // Dokkvindu keeps the picker open, so its pressed state can be seen.
        list->LayoutButton(25)->click();
        QCOMPARE(group->checkedId(), 25);
        // setChecked in an exclusive group unchecks 25 without any click.
        list->LayoutButton(7)->setChecked(true);
        QVERIFY(!list->LayoutButton(25)->isChecked());
    });
}

// Each monitor button moves the target to that monitor's full area, less 40 at the bottom when the
// task bar is kept: 1440 - 40 = 1400 on the second. The size label follows the chosen monitor.
void TSelectWindowFormTest::monitorButtons_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("showTaskbar");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QString>("sizeLabel");
    QTest::newRow("1") << 1 << true << QRect(0, 0, 1920, 1040) << "1920x1080";
    QTest::newRow("1, task bar hidden") << 1 << false << QRect(0, 0, 1920, 1080) << "1920x1080";
    QTest::newRow("2") << 2 << true << QRect(1920, -200, 2560, 1400) << "2560x1440";
    QTest::newRow("2, task bar hidden")
        << 2 << false << QRect(1920, -200, 2560, 1440) << "2560x1440";
    QTest::newRow("3") << 3 << false << QRect(-1280, 0, 1280, 1024) << "1280x1024";
    // "4" acts like the others.
    QTest::newRow("4") << 4 << true << QRect(0, -1080, 1920, 1040) << "1920x1080";
}

void TSelectWindowFormTest::monitorButtons() {
    QFETCH(int, number);
    QFETCH(bool, showTaskbar);
    QFETCH(QRect, expected);
    QFETCH(QString, sizeLabel);
    m_bench->screens.SetMonitors({{0, 0, 1920, 1080},
                                  {1920, -200, 2560, 1440},
                                  {-1280, 0, 1280, 1024},
                                  {0, -1080, 1920, 1080}});
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    QString label;
    QString pressed;
    const Opened opened = Pick(target, [&](TSelectWindowForm& picker) {
        TWindowFrameList* list = picker.WindowFrameList1();
        // setChecked, not click, so the box's state is set directly to the row's value.
        list->ShowTaskbarBox()->setChecked(showTaskbar);
        QTest::mouseClick(list->MonitorButton(number), Qt::LeftButton);
        label = list->SizeLabel()->text();
        pressed = QString::number(list->MonitorGroup()->checkedId());
    });
    // Unlike layout and size buttons, a monitor button leaves the picker open.
    QVERIFY(opened.stayedOpen);
    // Recorded when the picker opened, with the target still on the first monitor.
    QCOMPARE(opened.pressedMonitorButton, "1");
    QCOMPARE(target.geometry(), expected);
    QCOMPARE(label, sizeLabel);
    QCOMPARE(pressed, QString::number(number));
    // Button numbers are one-based and SelectedMonitor is zero-based.
    QCOMPARE(tavlesrv::SelectedMonitor(), number - 1);
}

void TSelectWindowFormTest::sizeButtons_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("1024x768") << 0 << QSize(1024, 768);
    QTest::newRow("1366x768") << 1 << QSize(1366, 768);
    QTest::newRow("1600x900") << 2 << QSize(1600, 900);
    QTest::newRow("1920x1080") << 3 << QSize(1920, 1080);
}

// Size buttons place the target at 0,0 with the preset size and close the picker.
void TSelectWindowFormTest::sizeButtons() {
    QFETCH(int, index);
    QFETCH(QSize, expected);
    // Even from the second monitor the sizes start at 0,0.
    m_bench->screens.SetMonitors({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}});
    Target& target = MakeTarget(QRect(2300, 200, 800, 600));
    const Opened opened = Pick(target, [index](TSelectWindowForm& picker) {
        QTest::mouseClick(picker.SizeButton(index), Qt::LeftButton);
    });
    QVERIFY(!opened.stayedOpen);
    QCOMPARE(target.geometry(), QRect(QPoint(0, 0), expected));
    QCOMPARE(target.frameGeometry(), QRect(QPoint(0, 0), expected));
}

// Rotate swaps width and height but keeps the top-left corner; a second rotation restores the
// original.
void TSelectWindowFormTest::rotateSwaps() {
    Target& target = MakeTarget(QRect(300, 200, 1000, 600));
    const Opened opened =
        Pick(target, [](TSelectWindowForm& picker) { picker.RotateButton()->click(); });
    QVERIFY(!opened.stayedOpen);
    QCOMPARE(target.geometry(), QRect(300, 200, 600, 1000));
    Pick(target, [](TSelectWindowForm& picker) { picker.RotateButton()->click(); });
    QCOMPARE(target.geometry(), QRect(300, 200, 1000, 600));
}

// Save as default stores the target's current geometry as the four WinFrame* settings, read back
// here as strings, and marks the target as at its default position without moving it.
void TSelectWindowFormTest::saveAsDefaultWritesTheFrame() {
    Target& target = MakeTarget(QRect(130, 70, 1111, 777));
    const Opened opened =
        Pick(target, [](TSelectWindowForm& picker) { picker.SaveDefaultButton()->click(); });
    QVERIFY(!opened.stayedOpen);
    QCOMPARE(m_bench->Setting("WinFrameLeft"), "130");
    QCOMPARE(m_bench->Setting("WinFrameTop"), "70");
    QCOMPARE(m_bench->Setting("WinFrameWidth"), "1111");
    QCOMPARE(m_bench->Setting("WinFrameHeight"), "777");
    QCOMPARE(target.geometry(), QRect(130, 70, 1111, 777));
    QVERIFY(target.IsDefaultPosition());
}

// Kvernstad moves the target to the frame stored in the WinFrame* settings and marks it as
// default; the second half shows a frame saved through the picker is the one applied.
void TSelectWindowFormTest::kvernstadAppliesTheDefaultFrame() {
    SetFrame(40, 30, 1500, 900);
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    const Opened opened = Pick(target, [](TSelectWindowForm& picker) {
        QTest::mouseClick(picker.WindowFrameList1()->KvernstadButton(), Qt::LeftButton);
    });
    QVERIFY(!opened.stayedOpen);
    QCOMPARE(target.geometry(), QRect(40, 30, 1500, 900));
    QVERIFY(target.IsDefaultPosition());

    // What "Save as default" stores, "Kvernstad" brings back.
    target.setGeometry(10, 20, 1000, 500);
    Pick(target, [](TSelectWindowForm& picker) { picker.SaveDefaultButton()->click(); });
    target.setGeometry(300, 200, 800, 600);
    Pick(target,
         [](TSelectWindowForm& picker) { picker.WindowFrameList1()->KvernstadButton()->click(); });
    QCOMPARE(target.geometry(), QRect(10, 20, 1000, 500));
}

// Layout 25 moves the target from the second monitor to 0,0,1024,640, leaves the picker open and
// keeps the button checked; ResizeForm() already reports that rectangle right after the click.
void TSelectWindowFormTest::dokkvinduKeepsThePickerOpen() {
    m_bench->screens.SetMonitors({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}});
    Target& target = MakeTarget(QRect(2300, 200, 1400, 800));
    QRect afterDock;
    const Opened opened = Pick(target, [&afterDock](TSelectWindowForm& picker) {
        QTest::mouseClick(picker.WindowFrameList1()->LayoutButton(25), Qt::LeftButton);
        QVERIFY(picker.isVisible());
        QVERIFY(picker.WindowFrameList1()->LayoutButton(25)->isChecked());
        afterDock = picker.WindowFrameList1()->ResizeForm()->geometry();
    });
    QVERIFY(opened.stayedOpen);
    QCOMPARE(afterDock, QRect(0, 0, 1024, 640));
    QCOMPARE(target.geometry(), QRect(0, 0, 1024, 640));
}

// The close picture closes the picker without moving the target; so does a Leave event on the
// picker itself, but not an Enter into one of its children.
void TSelectWindowFormTest::closePictureAndLeavingClose() {
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    Opened opened = Pick(target, [](TSelectWindowForm& picker) {
        QTest::mouseClick(picker.findChild<QLabel*>("CloseImage"), Qt::LeftButton);
    });
    QVERIFY(!opened.stayedOpen);
    QCOMPARE(target.geometry(), QRect(300, 200, 800, 600));

    opened = Pick(target, [](TSelectWindowForm& picker) {
        // Into a child and back: still open.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(picker.SizeButton(0), &enter);
        QVERIFY(picker.isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&picker, &leave);
    });
    QVERIFY(!opened.stayedOpen);
    QCOMPARE(target.geometry(), QRect(300, 200, 800, 600));
    QCOMPARE(Pickers(), 0);
}

// The hook only starts a 30 ms timer, so ShowPositionPicker can return only after the timer has
// fired and layout 3 has closed the picker; `waited` being true proves the wait.
void TSelectWindowFormTest::waitsUntilClosed() {
    // Without a closing hook ShowPositionPicker waits in the picker's own loop.
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    // QPointer turns null when the picker is deleted, which is checked at the end.
    QPointer<TSelectWindowForm> seen;
    bool waited = false;
    tavlesrv::SetPositionPickerShownHook([&](TSelectWindowForm& picker) {
        seen = &picker;
        // Parented to the picker, so the timer is dropped if the picker goes first.
        QTimer::singleShot(30, &picker, [&waited, &picker] {
            waited = true;
            picker.WindowFrameList1()->LayoutButton(3)->click();
        });
    });
    tavlesrv::ShowPositionPicker(target, m_bench->Context());
    QVERIFY(waited);
    // Layout 3 is the left half of 1920 x 1040.
    QCOMPARE(target.geometry(), QRect(0, 0, 960, 1040));
    // Destroyed when it closed.
    QVERIFY(seen.isNull());
}

// A click on the target's maximise picture opens the picker as a modal window at the usual
// right-aligned spot; closing it without a choice leaves the geometry alone but still raises
// IsSized from 0 to 1.
void TSelectWindowFormTest::maximisePictureOpensThePicker() {
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    QCOMPARE(target.IsSized(), 0);
    bool shown = false;
    QPoint pickerPos;
    // Closes the picker as soon as it is shown as a modal, so the click below returns.
    tavlesrv::test::WhenModalShown("SelectWindowForm", [&](QWidget* modal) {
        shown = true;
        pickerPos = modal->pos();
        modal->close();
    });
    // Point 9,9 is inside the maximise picture.
    QTest::mouseClick(target.findChild<QLabel*>("MaxWindowImage"), Qt::LeftButton, {},
                      QPoint(9, 9));
    QVERIFY(shown);
    QCOMPARE(pickerPos, QPoint(300 + 800 - 347, 200));
    QCOMPARE(target.geometry(), QRect(300, 200, 800, 600));
    QCOMPARE(target.IsSized(), 1);
    QCOMPARE(Pickers(), 0);
}

// Choosing full screen through the maximise picture fills the 1920 x 1040 work area and drops the
// 2-pixel border to 0; QTRY_COMPARE keeps processing events until the padding changes.
void TSelectWindowFormTest::maximisePictureLayoutThenBorder() {
    Target& target = MakeTarget(QRect(300, 200, 800, 600));
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    QTRY_COMPARE(FramePadding(target), 2);
    // Registered before the click so the child named Layout0 is clicked once the picker shows.
    tavlesrv::test::ClickWhenShown("SelectWindowForm", "Layout0");
    QTest::mouseClick(target.findChild<QLabel*>("MaxWindowImage"), Qt::LeftButton, {},
                      QPoint(9, 9));
    // Full screen less the task bar from 0,0 is the work area: no frame.
    QCOMPARE(target.geometry(), QRect(0, 0, 1920, 1040));
    QCOMPARE(target.IsSized(), 1);
    QTRY_COMPARE(FramePadding(target), 0);
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot, with
// init and cleanup around each test and each data row.
QTEST_MAIN(TSelectWindowFormTest)
#include "TSelectWindowFormTest.moc"
