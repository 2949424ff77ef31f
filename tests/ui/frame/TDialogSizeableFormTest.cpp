/*
 * Exercises the resizable dialog form. It has a header with minimise, maximise and setup pictures,
 * right and bottom sizing strips with a corner grip, a message line, and a 2-pixel frame that
 * disappears when the window exactly covers the work area or the screen. At construction the form
 * takes the stored size when SIZED is 1 and the WinFrame default frame otherwise, each within
 * limits. On show, the s_SetupNewWindow rule may replace that geometry. F11, the maximise picture,
 * SetFullScreen and SetDefaultPosition switch between work area, monitor and default frame.
 * CountingForm replaces the two picture hooks with counters so clicks can be checked.
 */
#include "ui/frame/TDialogSizeableForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "ui/frame/DialogPalette.h"

using tavlesrv::DialogContext;
using tavlesrv::TDialogSizeableForm;
using tavlesrv::test::DialogTestBench;

namespace {

// Counts what the pictures hand on to derived windows.
class CountingForm : public TDialogSizeableForm {
public:
    CountingForm(const QString& name, const DialogContext& context)
        : TDialogSizeableForm(name, context) {}
    // Public so tests can read how often each hook was reached after a click.
    int pickerOpened = 0;
    int settingsClicked = 0;

protected:
    // Each override only counts, so a click shows whether the picture reached the hook and nothing
    // else is opened.
    void OpenPositionPicker() override { ++pickerOpened; }
    void SettingsClicked() override { ++settingsClicked; }
};

// The body panel's left edge equals the frame thickness: 2 normally, 0 when the form fills the
// work area or screen.
int FramePadding(const QWidget& form) {
    return form.findChild<QWidget*>("FirstPanel")->geometry().left();
}

}  // namespace

class TDialogSizeableFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_bench = std::make_unique<DialogTestBench>();
        // A default frame that does not fill the work area; the show rule off.
        SetFrame(100, 50, 1200, 800);
        m_bench->store->PutSettingInt("s_SetupNewWindow", 3);
    }
    void cleanup() {
        m_form.reset();
        m_bench.reset();
    }

    void layoutFollowsTheDesign();
    void createSetsSize_data();
    void createSetsSize();
    void ctrlAndShiftKeepDesignSize();
    void showAppliesSetupNewWindow_data();
    void showAppliesSetupNewWindow();
    void closeStoresSizeAndReopens();
    void f11TogglesWorkAreaAndFrame();
    void adjustBorder_data();
    void adjustBorder();
    void sizingByStripsAndGrip_data();
    void sizingByStripsAndGrip();
    void headerReleaseAdjustsBorder();
    void maximisePicture_data();
    void maximisePicture();
    void minimiseAndSettingsPictures();
    void fullScreenAndDefaultPosition();
    void activationColoursTitle();
    void messageLine();

private:
    CountingForm& MakeForm(const QString& name = "Editor") {
        m_form = std::make_unique<CountingForm>(name, m_bench->Context());
        return *m_form;
    }
    // QVERIFY returns from the enclosing function on failure, so it is wrapped in a lambda
    // returning void. The failure is still recorded, and the form is returned either way.
    CountingForm& ShowForm(const QString& name = "Editor") {
        CountingForm& form = MakeForm(name);
        form.show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&form)); }();
        return form;
    }
    // The default frame keys are read when the form is built, by F11, by the Shift-click on the
    // maximise picture and by SetDefaultPosition.
    void SetFrame(int left, int top, int width, int height) {
        m_bench->store->PutSettingInt("WinFrameLeft", left);
        m_bench->store->PutSettingInt("WinFrameTop", top);
        m_bench->store->PutSettingInt("WinFrameWidth", width);
        m_bench->store->PutSettingInt("WinFrameHeight", height);
    }
    // Writes all five keys as ints with SIZED 1, so the next construction takes this rectangle as
    // stored.
    void StoreWindow(const QRect& frame) {
        m_bench->store->PutSettingInt("Editor_LEFT", frame.x());
        m_bench->store->PutSettingInt("Editor_TOP", frame.y());
        m_bench->store->PutSettingInt("Editor_WIDTH", frame.width());
        m_bench->store->PutSettingInt("Editor_HEIGHT", frame.height());
        m_bench->store->PutSettingInt("Editor_SIZED", 1);
    }

    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<CountingForm> m_form;
};

// Checks the named children, their tooltips and cursors, the idle message timer, and the painted
// colours.
void TDialogSizeableFormTest::layoutFollowsTheDesign() {
    CountingForm& form = ShowForm();
    const tavlesrv::DialogPalette& palette = tavlesrv::DialogPalette::Current();
    auto* first = form.findChild<QWidget*>("FirstPanel");
    auto* header = form.findChild<QWidget*>("Headerpanel");
    auto* title = form.findChild<QLabel*>("HeaderLabel");
    auto* topRight = form.findChild<QWidget*>("TopRightPanel");
    auto* minimise = form.findChild<QLabel*>("MinimizeWindowImage");
    auto* maximise = form.findChild<QLabel*>("MaxWindowImage");
    auto* setup = form.findChild<QLabel*>("SetupImage");
    auto* q = form.findChild<QLabel*>("QLabel");
    auto* message = form.findChild<QWidget*>("MessagePanel");
    auto* check = form.findChild<QCheckBox*>("DNSH");
    auto* right = form.findChild<QWidget*>("WidthSizePanel");
    auto* bottom = form.findChild<QWidget*>("BottomPanel");
    auto* sizer = form.findChild<QWidget*>("Sizer");
    QVERIFY(first && header && title && topRight && minimise && maximise && setup && q && message &&
            check && right && bottom && sizer);
    QVERIFY(form.findChild<QTimer*>("Messagetimer"));
    QVERIFY(!form.findChild<QTimer*>("Messagetimer")->isActive());

    QTRY_COMPARE(first->geometry(), form.rect().adjusted(2, 2, -2, -2));
    // w and h are the body panel's size, and the child rectangles below are in its coordinates.
    const int w = first->width(), h = first->height();
    QCOMPARE(header->geometry(), QRect(0, 0, w, 55));
    // The 56-wide panel at the header's right end matches the picture positions: minimise at 6,3,
    // maximise at 30,3, setup at 30,27, each 18 x 18.
    QCOMPARE(topRight->geometry(), QRect(w - 56, 0, 56, 55));
    QCOMPARE(minimise->geometry(), QRect(6, 3, 18, 18));
    QCOMPARE(maximise->geometry(), QRect(30, 3, 18, 18));
    QCOMPARE(setup->geometry(), QRect(30, 27, 18, 18));
    QCOMPARE(minimise->toolTip(), "Minimer programmet");
    QCOMPARE(maximise->toolTip(),
             QString::fromUtf8("Hold nede shift-tasten for å maksimere til hele skjermen "));
    QCOMPARE(setup->toolTip(), "Oppsett / Innstillinger");
    QVERIFY(q->isHidden());
    QCOMPARE(q->text(), "Q");
    QVERIFY(message->isHidden());
    QCOMPARE(check->text(), "Disable Message Line");
    QCOMPARE(title->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // The bottom strip is 6 tall, the grip is 8 x 6 at its right end, and the right strip is 5
    // wide between header and bottom strip. The client area gets the remaining (w - 5) x (h - 61).
    QCOMPARE(bottom->geometry(), QRect(0, h - 6, w, 6));
    QCOMPARE(sizer->geometry(), QRect(w - 8, 0, 8, 6));
    QCOMPARE(right->geometry(), QRect(w - 5, 55, 5, h - 55 - 6));
    QCOMPARE(form.findChild<QWidget*>("ClientArea")->geometry(), QRect(0, 55, w - 5, h - 55 - 6));
    QCOMPARE(right->cursor().shape(), Qt::SizeHorCursor);
    QCOMPARE(bottom->cursor().shape(), Qt::SizeVerCursor);
    QCOMPARE(sizer->cursor().shape(), Qt::SizeFDiagCursor);

    // The message line sits under the header and pushes the right strip down.
    message->show();
    // The message line is 34 tall, so the right strip now starts at 55 + 34 = 89.
    QTRY_COMPARE(message->geometry(), QRect(0, 55, w, 34));
    QCOMPARE(right->geometry(), QRect(w - 5, 89, 5, h - 89 - 6));

    const QImage picture = form.grab().toImage();
    QCOMPARE(picture.pixelColor(0, 0), palette.DialogFrameColor);
    QCOMPARE(picture.pixelColor(300, 30), palette.DialogHeaderColor);
    QCOMPARE(picture.pixelColor(form.width() - 20, 50), palette.DialogHeaderColor);
    // form.height() - 5 lies in the bottom strip, which has its own colour. form.width() - 5 lies
    // in the right strip, which shows the body colour.
    QCOMPARE(picture.pixelColor(300, form.height() - 5), QColor("#A6CAF0"));
    QCOMPARE(picture.pixelColor(form.width() - 5, 200), palette.DialogBodyColor);
    QCOMPARE(picture.pixelColor(300, 200), palette.DialogBodyColor);
}

// With SIZED 1 the stored LEFT, TOP, WIDTH and HEIGHT are used; otherwise the default frame is
// used. A default frame 150 wide becomes 1920 - 100 = 1820, and 55 tall becomes 1040 - 50 = 990,
// while 201 x 56 is kept. A stored 199 x 54, negative or non-numeric size becomes 400 x 200, while
// 200 x 55 is kept. An absurd size is cut to the 1920 x 1080 desktop rather than the work area.
// IsSized follows the SIZED key even when the stored size was replaced.
void TDialogSizeableFormTest::createSetsSize_data() {
    QTest::addColumn<QString>("sized");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QRect>("frame");  // WinFrameLeft, Top, Width, Height
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("isSized");

    const QRect frame(100, 50, 1200, 800);
    QTest::newRow("stored size") << "1"
                                 << "800"
                                 << "600" << frame << QRect(300, 200, 800, 600) << 1;
    QTest::newRow("no keys: default frame") << ""
                                            << ""
                                            << "" << frame << QRect(100, 50, 1200, 800) << 0;
    QTest::newRow("sized 0: default frame") << "0"
                                            << "800"
                                            << "600" << frame << QRect(100, 50, 1200, 800) << 0;
    QTest::newRow("frame width 150: work area less left")
        << ""
        << ""
        << "" << QRect(100, 50, 150, 800) << QRect(100, 50, 1820, 800) << 0;
    QTest::newRow("frame height 55: work area less top")
        << ""
        << ""
        << "" << QRect(100, 50, 1200, 55) << QRect(100, 50, 1200, 990) << 0;
    QTest::newRow("frame zero") << ""
                                << ""
                                << "" << QRect(0, 0, 0, 0) << QRect(0, 0, 1920, 1040) << 0;
    QTest::newRow("frame width 201 kept, raised to 400 below 200")
        << ""
        << ""
        << "" << QRect(0, 0, 201, 56) << QRect(0, 0, 201, 56) << 0;
    QTest::newRow("stored too small") << "1"
                                      << "199"
                                      << "54" << frame << QRect(300, 200, 400, 200) << 1;
    QTest::newRow("stored smallest kept") << "1"
                                          << "200"
                                          << "55" << frame << QRect(300, 200, 200, 55) << 1;
    QTest::newRow("stored negative") << "1"
                                     << "-800"
                                     << "-600" << frame << QRect(300, 200, 400, 200) << 1;
    QTest::newRow("stored not numbers") << "1"
                                        << "wide"
                                        << "" << frame << QRect(300, 200, 400, 200) << 1;
    QTest::newRow("stored absurd: the desktop at most")
        << "1"
        << "2000000000"
        << "99999" << frame << QRect(300, 200, 1920, 1080) << 1;
}

void TDialogSizeableFormTest::createSetsSize() {
    QFETCH(QString, sized);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    QFETCH(int, isSized);
    SetFrame(frame.x(), frame.y(), frame.width(), frame.height());
    m_bench->store->PutSetting("Editor_LEFT", "300");
    m_bench->store->PutSetting("Editor_TOP", "200");
    m_bench->store->PutSetting("Editor_SIZED", sized.toStdString());
    m_bench->store->PutSetting("Editor_WIDTH", width.toStdString());
    m_bench->store->PutSetting("Editor_HEIGHT", height.toStdString());

    CountingForm& form = MakeForm();
    QCOMPARE(form.geometry(), expected);
    QCOMPARE(form.IsSized(), isSized);
    // Bad stored values are corrected silently, without posting any message.
    QVERIFY(m_bench->messages.isEmpty());
}

void TDialogSizeableFormTest::ctrlAndShiftKeepDesignSize() {
    StoreWindow(QRect(300, 200, 800, 600));
    m_bench->held = Qt::ControlModifier | Qt::ShiftModifier;
    CountingForm& form = MakeForm();
    // Centred on the 1920 x 1040 work area at the design size.
    QCOMPARE(form.geometry(), QRect(960 - 361, 520 - 221, 722, 443));
    QCOMPARE(form.IsSized(), 0);
}

// An absent rule or 0 docks to 0,0 at 1024 x 640. Rule 1 keeps the stored rectangle while its
// right edge is inside the work area: 1120 + 800 = 1920 is kept, while 1500 + 800 = 2300 falls
// back to the default frame. With a full default frame, rule 2 gives 110,0 at 1810 x 1040. Rule 3
// keeps the stored geometry, and a result exactly covering the work area drops the frame.
void TDialogSizeableFormTest::showAppliesSetupNewWindow_data() {
    QTest::addColumn<QString>("rule");  // empty: key absent
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("padding");

    const QRect fits(300, 200, 800, 600);
    const QRect overRight(1500, 200, 800, 600);
    const QRect frame(100, 50, 1200, 800);
    QTest::newRow("absent: docked") << "" << fits << frame << QRect(0, 0, 1024, 640) << 2;
    QTest::newRow("0: docked") << "0" << fits << frame << QRect(0, 0, 1024, 640) << 2;
    QTest::newRow("1: fits, kept") << "1" << fits << frame << fits << 2;
    QTest::newRow("1: right edge at work area, kept")
        << "1" << QRect(1120, 200, 800, 600) << frame << QRect(1120, 200, 800, 600) << 2;
    QTest::newRow("1: past the right edge, default frame")
        << "1" << overRight << frame << frame << 2;
    QTest::newRow("1: default frame filling the work area")
        << "1" << overRight << QRect(0, 0, 1920, 1040) << QRect(0, 0, 1920, 1040) << 0;
    QTest::newRow("2: frame with a free column")
        << "2" << fits << QRect(0, 0, 1920, 1040) << QRect(110, 0, 1810, 1040) << 2;
    QTest::newRow("3: unchanged") << "3" << fits << frame << fits << 2;
    QTest::newRow("3: filling, no frame")
        << "3" << QRect(0, 0, 1920, 1040) << frame << QRect(0, 0, 1920, 1040) << 0;
}

void TDialogSizeableFormTest::showAppliesSetupNewWindow() {
    QFETCH(QString, rule);
    QFETCH(QRect, stored);
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    QFETCH(int, padding);
    m_bench->store->PutSetting("s_SetupNewWindow", rule.toStdString());
    SetFrame(frame.x(), frame.y(), frame.width(), frame.height());
    StoreWindow(stored);

    CountingForm& form = MakeForm();
    // The rule is not applied at construction; the stored geometry holds until show.
    QCOMPARE(form.geometry(), stored);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.geometry(), expected);
    QTRY_COMPARE(FramePadding(form), padding);
}

void TDialogSizeableFormTest::closeStoresSizeAndReopens() {
    {
        CountingForm& form = ShowForm();
        QCOMPARE(form.geometry(), QRect(100, 50, 1200, 800));
        auto* sizer = form.findChild<QWidget*>("Sizer");
        // The grip moves from 4,3 to -396,-197, shrinking 1200 x 800 by 400 x 200 while the
        // position stays 100,50.
        QTest::mousePress(sizer, Qt::LeftButton, {}, QPoint(4, 3));
        QTest::mouseMove(sizer, QPoint(4 - 400, 3 - 200));
        QTest::mouseRelease(sizer, Qt::LeftButton, {}, QPoint(4 - 400, 3 - 200));
        QCOMPARE(form.size(), QSize(800, 600));
        form.close();
    }
    QCOMPARE(m_bench->Setting("Editor_LEFT"), "100");
    QCOMPARE(m_bench->Setting("Editor_TOP"), "50");
    QCOMPARE(m_bench->Setting("Editor_SIZED"), "1");
    QCOMPARE(m_bench->Setting("Editor_MONITOR"), "0");
    QCOMPARE(m_bench->Setting("Editor_WIDTH"), "800");
    QCOMPARE(m_bench->Setting("Editor_HEIGHT"), "600");
    // The reopened form reads SIZED 1 and gets back the 800 x 600 size at the unchanged position.
    CountingForm& again = ShowForm();
    QCOMPARE(again.geometry(), QRect(100, 50, 800, 600));
    QCOMPARE(again.IsSized(), 1);
}

void TDialogSizeableFormTest::f11TogglesWorkAreaAndFrame() {
    CountingForm& form = ShowForm();
    QTRY_COMPARE(FramePadding(form), 2);
    // Ctrl+F11 leaves the geometry alone, unlike plain F11.
    QTest::keyClick(&form, Qt::Key_F11, Qt::ControlModifier);
    QCOMPARE(form.geometry(), QRect(100, 50, 1200, 800));

    QTest::keyClick(&form, Qt::Key_F11);
    // Plain F11 fills the work area, and the frame vanishes because the geometry equals the work
    // area exactly.
    QCOMPARE(form.geometry(), QRect(0, 0, 1920, 1040));
    QTRY_COMPARE(FramePadding(form), 0);
    QTRY_COMPARE(form.findChild<QWidget*>("FirstPanel")->geometry(), form.rect());

    QTest::keyClick(&form, Qt::Key_F11);
    // A second F11 goes to the default frame, sets IsSized to 0 and brings the frame back.
    QCOMPARE(form.geometry(), QRect(100, 50, 1200, 800));
    QCOMPARE(form.IsSized(), 0);
    QTRY_COMPARE(FramePadding(form), 2);
}

// The frame is dropped only when the geometry equals the 1920 x 1040 work area or the 1920 x 1080
// screen. One pixel of offset or size, or a height of 1060 between the two, keeps it.
void TDialogSizeableFormTest::adjustBorder_data() {
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("padding");
    QTest::newRow("work area") << QRect(0, 0, 1920, 1040) << 0;
    QTest::newRow("whole screen") << QRect(0, 0, 1920, 1080) << 0;
    QTest::newRow("one pixel right") << QRect(1, 0, 1920, 1040) << 2;
    QTest::newRow("one pixel down") << QRect(0, 1, 1920, 1040) << 2;
    QTest::newRow("narrower") << QRect(0, 0, 1919, 1040) << 2;
    QTest::newRow("between heights") << QRect(0, 0, 1920, 1060) << 2;
}

void TDialogSizeableFormTest::adjustBorder() {
    QFETCH(QRect, geometry);
    QFETCH(int, padding);
    CountingForm& form = ShowForm();
    form.setGeometry(geometry);
    // AdjustBorder is called explicitly after setGeometry; the reset to the default frame then
    // shows the frame returning.
    form.AdjustBorder();
    QTRY_COMPARE(FramePadding(form), padding);
    form.setGeometry(100, 50, 1200, 800);
    form.AdjustBorder();
    QTRY_COMPARE(FramePadding(form), 2);
}

void TDialogSizeableFormTest::sizingByStripsAndGrip_data() {
    QTest::addColumn<QPoint>("gripOffset");  // a press and release on the grip first; null: none
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("moveTo");
    QTest::addColumn<QSize>("expected");

    // The window starts at 1200 x 800.
    QTest::newRow("grip") << QPoint() << "Sizer" << QPoint(4, 3) << QPoint(104, 53)
                          << QSize(1300, 850);
    QTest::newRow("grip shrinks") << QPoint() << "Sizer" << QPoint(4, 3) << QPoint(-96, -47)
                                  << QSize(1100, 750);
    QTest::newRow("bottom strip") << QPoint() << "BottomPanel" << QPoint(100, 3) << QPoint(140, 43)
                                  << QSize(1200, 843);
    QTest::newRow("right strip") << QPoint() << "WidthSizePanel" << QPoint(2, 100)
                                 << QPoint(32, 140) << QSize(1232, 800);
    // The strips use the offset the grip recorded last.
    QTest::newRow("bottom strip after grip")
        << QPoint(6, 4) << "BottomPanel" << QPoint(100, 3) << QPoint(100, 44) << QSize(1200, 840);
    QTest::newRow("right strip after grip") << QPoint(6, 4) << "WidthSizePanel" << QPoint(2, 100)
                                            << QPoint(36, 100) << QSize(1230, 800);
}

void TDialogSizeableFormTest::sizingByStripsAndGrip() {
    QFETCH(QPoint, gripOffset);
    QFETCH(QString, control);
    QFETCH(QPoint, press);
    QFETCH(QPoint, moveTo);
    QFETCH(QSize, expected);
    // SIZED 0 is stored so that any IsSized of 1 afterwards comes from the sizing itself.
    m_bench->store->PutSettingInt("Editor_SIZED", 0);
    CountingForm& form = ShowForm();
    QCOMPARE(form.IsSized(), 0);
    if (!gripOffset.isNull()) {
        auto* sizer = form.findChild<QWidget*>("Sizer");
        QTest::mousePress(sizer, Qt::LeftButton, {}, gripOffset);
        QTest::mouseRelease(sizer, Qt::LeftButton, {}, gripOffset);
        QCOMPARE(form.size(), QSize(1200, 800));
    }
    auto* pressed = form.findChild<QWidget*>(control);
    QVERIFY(pressed);
    QTest::mousePress(pressed, Qt::LeftButton, {}, press);
    QTest::mouseMove(pressed, moveTo);
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, moveTo);
    QCOMPARE(form.size(), expected);
    // Sizing changes only the size; the top-left stays at the default frame's 100,50.
    QCOMPARE(form.pos(), QPoint(100, 50));
    QCOMPARE(form.IsSized(), 1);
    // After release the pointer sizes nothing.
    QTest::mouseMove(pressed, moveTo + QPoint(50, 50));
    QCOMPARE(form.size(), expected);
}

void TDialogSizeableFormTest::headerReleaseAdjustsBorder() {
    // A default frame filling the work area makes the form start without a frame.
    SetFrame(0, 0, 1920, 1040);
    CountingForm& form = ShowForm();
    QTRY_COMPARE(FramePadding(form), 0);
    auto* label = form.findChild<QLabel*>("HeaderLabel");
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(label, QPoint(150, 60));
    // Dragging from 100,20 to 150,60 moves the window by 50,40, but the frame is not rechecked
    // until release.
    QCOMPARE(form.pos(), QPoint(50, 40));
    QCOMPARE(FramePadding(form), 0);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(150, 60));
    QTRY_COMPARE(FramePadding(form), 2);
}

// Without modifiers the click reaches the picker hook, leaves the geometry and sets IsSized to 1,
// even though the overridden hook only counts. With Shift the hook is skipped, the default frame
// is applied and IsSized is 0.
void TDialogSizeableFormTest::maximisePicture_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<int>("pickerOpened");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("isSized");
    QTest::newRow("picker") << Qt::KeyboardModifiers() << 1 << QRect(300, 200, 800, 600) << 1;
    QTest::newRow("Shift: default frame")
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << QRect(100, 50, 1200, 800) << 0;
}

void TDialogSizeableFormTest::maximisePicture() {
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(int, pickerOpened);
    QFETCH(QRect, expected);
    QFETCH(int, isSized);
    m_bench->store->PutSettingInt("Editor_WIDTH", 800);
    m_bench->store->PutSettingInt("Editor_HEIGHT", 600);
    CountingForm& form = ShowForm();
    // WIDTH and HEIGHT are stored without SIZED, so construction uses the default frame;
    // setGeometry then changes the geometry but not IsSized.
    form.setGeometry(300, 200, 800, 600);
    QCOMPARE(form.IsSized(), 0);
    // The held modifiers are set after the form exists, so they are read at the click rather than
    // at construction.
    m_bench->held = held;
    QTest::mouseClick(form.findChild<QLabel*>("MaxWindowImage"), Qt::LeftButton, {}, QPoint(9, 9));
    QCOMPARE(form.pickerOpened, pickerOpened);
    QCOMPARE(form.geometry(), expected);
    QCOMPARE(form.IsSized(), isSized);
}

void TDialogSizeableFormTest::minimiseAndSettingsPictures() {
    CountingForm& form = ShowForm();
    // The setup picture reaches only the settings hook.
    QTest::mouseClick(form.findChild<QLabel*>("SetupImage"), Qt::LeftButton, {}, QPoint(9, 9));
    QCOMPARE(form.settingsClicked, 1);
    QCOMPARE(form.pickerOpened, 0);

    auto* minimise = form.findChild<QLabel*>("MinimizeWindowImage");
    QTest::mouseClick(minimise, Qt::LeftButton, {}, QPoint(9, 9));
    QTRY_VERIFY(form.isMinimized());
    QTest::mouseClick(minimise, Qt::LeftButton, {}, QPoint(9, 9));
    QTRY_VERIFY(!form.isMinimized());
    form.showMaximized();
    QTRY_VERIFY(form.isMaximized());
    // From the maximised state the minimise picture brings the window back to normal rather than
    // minimising it.
    QTest::mouseClick(minimise, Qt::LeftButton, {}, QPoint(9, 9));
    QTRY_VERIFY(!form.isMaximized() && !form.isMinimized());
}

void TDialogSizeableFormTest::fullScreenAndDefaultPosition() {
    // The second monitor is taller and starts 100 pixels above the first.
    m_bench->screens.SetMonitors({{0, 0, 1920, 1080}, {1920, -100, 2560, 1440}});
    CountingForm& form = ShowForm();
    QVERIFY(form.IsDefaultPosition());
    form.move(2200, 100);
    QVERIFY(!form.IsDefaultPosition());
    form.SetFullScreen();
    // SetFullScreen takes the whole rectangle of the monitor holding the window, here the second
    // one after the move to 2200,100, and sets IsSized to 1.
    QCOMPARE(form.geometry(), QRect(1920, -100, 2560, 1440));
    QCOMPARE(form.IsSized(), 1);
    form.SetDefaultPosition();
    QCOMPARE(form.geometry(), QRect(100, 50, 1200, 800));
    QCOMPARE(form.IsSized(), 0);
    QVERIFY(form.IsDefaultPosition());
    // IsDefaultPosition compares the geometry exactly with the default frame, so one pixel of
    // height makes it false.
    form.resize(1200, 801);
    QVERIFY(!form.IsDefaultPosition());
}

void TDialogSizeableFormTest::activationColoursTitle() {
    CountingForm& form = MakeForm();
    form.SetHeaderText("Dokumenttenar");
    auto* title = form.findChild<QLabel*>("HeaderLabel");
    // Never the base form's dark title on the dark header, not even before the first
    // activation.
    QCOMPARE(title->palette().color(QPalette::WindowText), QColor("#C0C0C0"));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Activation turns the title white and copies the header text into the caption.
    QTRY_COMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(form.windowTitle(), "Dokumenttenar");

    // Another top-level window taking activation brings the title back to the inactive colour.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_COMPARE(title->palette().color(QPalette::WindowText), QColor("#C0C0C0"));
}

void TDialogSizeableFormTest::messageLine() {
    CountingForm& form = ShowForm();
    auto* panel = form.findChild<QWidget*>("MessagePanel");
    auto* text = form.findChild<QLabel*>("MessageLabel");
    QCOMPARE(text->text(), "New message, press this line to see more ...");

    panel->show();
    // Clicking the message text leaves the panel visible.
    QTest::mouseClick(text, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QTest::mouseClick(form.findChild<QLabel*>("CloseMessage"), Qt::LeftButton);
    // The close picture hides the line without writing NotMessageWindows.
    QVERIFY(panel->isHidden());
    QVERIFY(m_bench->Setting("NotMessageWindows").isEmpty());

    panel->show();
    QTest::mouseClick(form.findChild<QCheckBox*>("DNSH"), Qt::LeftButton);
    QVERIFY(panel->isHidden());
    // The check box hides the line, stores NotMessageWindows as "1" and posts exactly one message
    // through the context, which the bench captures.
    QCOMPARE(m_bench->Setting("NotMessageWindows"), "1");
    QCOMPARE(m_bench->messages,
             QStringList{"To enable message line again, go to setup in Messages."});
}

// QTEST_MAIN generates main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TDialogSizeableFormTest)
#include "TDialogSizeableFormTest.moc"
