/*
 * Exercises the fixed-size frameless dialog form under Qt Test. It covers the layout of its named
 * children and its painted frame, and how a position is restored at construction from settings
 * keys named after the form. It also covers the writing of those keys on close, dragging with
 * snapping to the work area, F11 centring, and the close and menu pictures. Every test function
 * gets a fresh DialogTestBench from init. The bench supplies the form's context: settings store,
 * simulated monitors, held modifiers and captured messages. cleanup resets the form before the
 * bench, the reverse of the order in which they were made.
 */
#include "ui/frame/TDialogForm.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QtTest>
#include <memory>

#include "tests/ui/DialogTestBench.h"
#include "tests/ui/ModalAnswer.h"
#include "ui/frame/DialogActivity.h"
#include "ui/frame/DialogPalette.h"

using tavlesrv::DialogActivity;
using tavlesrv::DialogPalette;
using tavlesrv::TDialogForm;
using tavlesrv::test::DialogTestBench;

// Centred on the 1920 x 1040 work area: 960 - 603 / 2, 520 - 324 / 2.
static const QPoint kCentred(659, 358);

// Qt Test runs init before and cleanup after each private slot, and each _data slot fills the rows
// that the slot of the same name fetches with QFETCH.
class TDialogFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_bench = std::make_unique<DialogTestBench>(); }
    void cleanup() {
        m_form.reset();
        m_bench.reset();
    }

    void layoutFollowsTheDesign();
    void paletteColoursAreApplied();
    void restoresStoredPosition_data();
    void restoresStoredPosition();
    void ctrlAndShiftSkipRestore_data();
    void ctrlAndShiftSkipRestore();
    void closeStoresPositionKeys();
    void closeStoresMonitorNumber_data();
    void closeStoresMonitorNumber();
    void draggedWindowReopensWhereLeft();
    void dragMovesByPointerOffset_data();
    void dragMovesByPointerOffset();
    void dragSnapsToWorkArea_data();
    void dragSnapsToWorkArea();
    void f11Centres_data();
    void f11Centres();
    void closePictureClosesAndSaves();
    void menuPictureSetsMenuFromDialog();
    void activationCopiesHeaderToCaption();
    void centredMessageStandsInTheScreensMiddle();

private:
    // The form applies the stored position in its constructor, so settings, monitors and held
    // modifiers must be set before this call. make_unique builds the new form before the
    // assignment destroys any earlier one, so two forms briefly coexist.
    TDialogForm& MakeForm(const QString& name = "TestDialog") {
        m_form = std::make_unique<TDialogForm>(name, m_bench->Context());
        return *m_form;
    }
    // A null QString stands for an absent key and writes nothing; an empty but non-null string
    // would still be stored.
    void Store(const char* key, const QString& value) {
        if (!value.isNull()) m_bench->store->PutSetting(key, value.toStdString());
    }
    // Drags by the header label so that the window's top-left lands on wanted.
    static void DragTo(TDialogForm& form, QPoint wanted) {
        QLabel* label = form.findChild<QLabel*>("HeaderLabel");
        const QPoint grip(20, 20);
        QTest::mousePress(label, Qt::LeftButton, {}, grip);
        // The move target is in label coordinates, and the label moves with the window, so the
        // window offset is added to the grip. Example: with the window at 659,358 and wanted
        // 300,200, the move goes to 20 + 300 - 659 = -339 and 20 + 200 - 358 = -138.
        QTest::mouseMove(label, grip + wanted - form.pos());
        // form.pos() is read again after the move, so when the window landed exactly on wanted the
        // release falls on the grip inside the moved label.
        QTest::mouseRelease(label, Qt::LeftButton, {}, grip + wanted - form.pos());
    }

    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<TDialogForm> m_form;
};

// Checks the 603 x 324 design size and the child rectangles. QTRY_COMPARE is used after show and
// after each visibility change, because the layout may only settle once events are processed.
void TDialogFormTest::layoutFollowsTheDesign() {
    TDialogForm& form = MakeForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.size(), QSize(603, 324));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    auto* first = form.findChild<QWidget*>("FirstPanel");
    auto* header = form.findChild<QWidget*>("Headerpanel");
    auto* menu = form.findChild<QLabel*>("WhiteMenuImage");
    auto* close = form.findChild<QLabel*>("CloseImage");
    auto* title = form.findChild<QLabel*>("HeaderLabel");
    auto* bar = form.findChild<QProgressBar*>("Bar");
    QVERIFY(first && header && menu && close && title && bar);

    // The body panel is inset 2 pixels on each side, which leaves that band as the visible frame.
    QTRY_COMPARE(first->geometry(), form.rect().adjusted(2, 2, -2, -2));
    QCOMPARE(header->geometry(), QRect(0, 0, first->width(), 55));
    QVERIFY(menu->isHidden());
    QVERIFY(bar->isHidden());
    // With the menu picture hidden, the close picture takes the first 55-pixel column, 35 tall at
    // y 10, and the title fills the rest of the 55-pixel header.
    QCOMPARE(close->geometry(), QRect(0, 10, 55, 35));
    QCOMPARE(title->geometry(), QRect(55, 0, first->width() - 55, 55));
    QCOMPARE(title->alignment(), Qt::AlignCenter);
    QCOMPARE(title->font().pixelSize(), 21);
    QCOMPARE(title->cursor().shape(), Qt::SizeAllCursor);
    QCOMPARE(close->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!close->pixmap().isNull());

    // A derived window shows the menu picture: the close picture moves after it.
    menu->show();
    // Each shown picture takes a 55-pixel column, so the title now starts at 55 + 55 = 110.
    QTRY_COMPARE(close->x(), 55);
    QCOMPARE(menu->geometry(), QRect(0, 0, 55, 55));
    QCOMPARE(title->x(), 110);
    auto* client = form.findChild<QWidget*>("ClientArea");
    QCOMPARE(client->geometry(), QRect(0, 55, first->width(), first->height() - 55));

    // The bar sits at the bottom of the body with its 3-pixel margins.
    bar->show();
    // A 12-pixel bar with a 3-pixel margin starts 12 + 3 = 15 above the body's bottom and is 6
    // narrower than the body.
    QTRY_COMPARE(bar->mapTo(first, QPoint(0, 0)), QPoint(3, first->height() - 15));
    QCOMPARE(bar->size(), QSize(first->width() - 6, 12));
    // While the bar is shown the client area loses 12 + 3 + 3 = 18 pixels, and hiding the bar
    // gives them back.
    QCOMPARE(client->geometry(), QRect(0, 55, first->width(), first->height() - 55 - 18));
    bar->hide();
    QTRY_COMPARE(client->geometry(), QRect(0, 55, first->width(), first->height() - 55));
}

// SetDialogPalette fills the palette that Current returns, and the form built afterwards paints
// with it. The title's text colour is checked apart from the palette fields.
void TDialogFormTest::paletteColoursAreApplied() {
    DialogPalette::SetDialogPalette();
    const DialogPalette& palette = DialogPalette::Current();
    QCOMPARE(palette.DialogFrameColor, QColor("#202010"));
    QCOMPARE(palette.DialogBodyColor, QColor("#E0E0D0"));
    QCOMPARE(palette.DialogHeaderColor, QColor("#404030"));
    QCOMPARE(palette.PickerPanelColor, QColor("#B0B0A0"));
    QCOMPARE(palette.QuestionPanelColor, QColor("#FFD700"));
    QCOMPARE(palette.MenuPanelColor, QColor("#505040"));

    TDialogForm& form = MakeForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* title = form.findChild<QLabel*>("HeaderLabel");
    QCOMPARE(title->palette().color(QPalette::WindowText), QColor("#556B2F"));
    // What is painted: a 2-pixel dark frame around the light body and header.
    const QImage picture = form.grab().toImage();
    // Pixels 0 and 1 fall in the frame and pixel 2 in the body, matching the 2-pixel inset.
    // 602,323 is the bottom-right pixel of a 603 x 324 window.
    QCOMPARE(picture.pixelColor(0, 0), QColor("#202010"));
    QCOMPARE(picture.pixelColor(1, 150), QColor("#202010"));
    QCOMPARE(picture.pixelColor(602, 323), QColor("#202010"));
    QCOMPARE(picture.pixelColor(2, 150), QColor("#E0E0D0"));
    QCOMPARE(picture.pixelColor(300, 200), QColor("#E0E0D0"));
    QCOMPARE(picture.pixelColor(3, 3), QColor("#E0E0D0"));
}

// A stored position is used only when SIZED reads exactly 1; any other value, or no key, centres
// the form. A non-numeric LEFT reads as 0. Without NotAdjustWindowToScreen, a coordinate that
// leaves the monitors is set to 0 on its own axis. On one 1920 x 1080 monitor, left 1820 = 1920 -
// 100 is kept and 1821 becomes 0; top 1050 = 1080 - 30 is kept and 1051 becomes 0. Negative
// coordinates survive only when a monitor lies to the left or above.
void TDialogFormTest::restoresStoredPosition_data() {
    QTest::addColumn<QString>("left");  // a null string: key absent
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("sized");
    QTest::addColumn<bool>("notAdjust");
    QTest::addColumn<QList<QRect>>("monitors");  // empty: one 1920 x 1080 monitor
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<int>("isSized");

    const QString none;
    const QList<QRect> single;
    const QList<QRect> leftPair{{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}};
    const QList<QRect> abovePair{{0, 0, 1920, 1080}, {0, -1080, 1920, 1080}};
    QTest::newRow("no keys: centred") << none << none << none << false << single << kCentred << 0;
    QTest::newRow("sized 0: centred") << "300"
                                      << "200"
                                      << "0" << false << single << kCentred << 0;
    QTest::newRow("sized 2: centred") << "300"
                                      << "200"
                                      << "2" << false << single << kCentred << 0;
    QTest::newRow("sized not a number: centred") << "300"
                                                 << "200"
                                                 << "yes" << false << single << kCentred << 0;
    QTest::newRow("sized 1: restored") << "300"
                                       << "200"
                                       << "1" << false << single << QPoint(300, 200) << 1;
    QTest::newRow("left not a number reads 0") << "abc"
                                               << "200"
                                               << "1" << false << single << QPoint(0, 200) << 1;
    QTest::newRow("left 5000 on 1920: monitor edge")
        << "5000"
        << "200"
        << "1" << false << single << QPoint(0, 200) << 1;
    QTest::newRow("left 5000 kept with NotAdjustWindowToScreen")
        << "5000"
        << "200"
        << "1" << true << single << QPoint(5000, 200) << 1;
    QTest::newRow("left at MaxWidth - 100 kept")
        << "1820"
        << "200"
        << "1" << false << single << QPoint(1820, 200) << 1;
    QTest::newRow("left past MaxWidth - 100 pulled")
        << "1821"
        << "200"
        << "1" << false << single << QPoint(0, 200) << 1;
    QTest::newRow("top -5 pulled to 0") << "300"
                                        << "-5"
                                        << "1" << false << single << QPoint(300, 0) << 1;
    QTest::newRow("top at MaxHeight - 30 kept") << "300"
                                                << "1050"
                                                << "1" << false << single << QPoint(300, 1050) << 1;
    QTest::newRow("top past MaxHeight - 30 pulled")
        << "300"
        << "1051"
        << "1" << false << single << QPoint(300, 0) << 1;
    // Both int extremes end at 0, left for being too far right and top for being negative.
    QTest::newRow("absurd values") << "2147483647"
                                   << "-2147483648"
                                   << "1" << false << single << QPoint(0, 0) << 1;
    QTest::newRow("left monitor gone") << "-1500"
                                       << "200"
                                       << "1" << false << single << QPoint(0, 200) << 1;
    QTest::newRow("left monitor present") << "-1500"
                                          << "200"
                                          << "1" << false << leftPair << QPoint(-1500, 200) << 1;
    QTest::newRow("upper monitor gone") << "300"
                                        << "-700"
                                        << "1" << false << single << QPoint(300, 0) << 1;
    QTest::newRow("upper monitor present") << "300"
                                           << "-700"
                                           << "1" << false << abovePair << QPoint(300, -700) << 1;
}

// The position is checked right after construction and again after show, so placement on show must
// not move the window.
void TDialogFormTest::restoresStoredPosition() {
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QString, sized);
    QFETCH(bool, notAdjust);
    QFETCH(QList<QRect>, monitors);
    QFETCH(QPoint, expected);
    QFETCH(int, isSized);
    m_bench->screens.SetMonitors(monitors);
    Store("Kunde_LEFT", left);
    Store("Kunde_TOP", top);
    Store("Kunde_SIZED", sized);
    m_bench->store->PutSettingBool("NotAdjustWindowToScreen", notAdjust);

    TDialogForm& form = MakeForm("Kunde");
    QCOMPARE(form.pos(), expected);
    QCOMPARE(form.IsSized(), isSized);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.pos(), expected);
}

// Only Ctrl and Shift held together skip the restore, with or without Alt; either key alone still
// restores.
void TDialogFormTest::ctrlAndShiftSkipRestore_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<bool>("restored");
    QTest::newRow("none") << Qt::KeyboardModifiers() << true;
    QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Shift") << (Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Shift+Alt")
        << (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << false;
}

void TDialogFormTest::ctrlAndShiftSkipRestore() {
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(bool, restored);
    m_bench->held = held;
    Store("Kunde_LEFT", "300");
    Store("Kunde_TOP", "200");
    Store("Kunde_SIZED", "1");

    TDialogForm& form = MakeForm("Kunde");
    QCOMPARE(form.pos(), restored ? QPoint(300, 200) : kCentred);
    QCOMPARE(form.IsSized(), restored ? 1 : 0);
    // The stored position is overwritten at the next close.
    form.close();
    // When the restore is skipped, close overwrites the stored 300 and 1 with the centred x 659
    // and SIZED 0.
    QCOMPARE(m_bench->Setting("Kunde_LEFT"), restored ? "300" : "659");
    QCOMPARE(m_bench->Setting("Kunde_SIZED"), restored ? "1" : "0");
}

// The keys are the form name plus _LEFT, _TOP, _SIZED and _MONITOR, written into the section
// selected before the form is made. Construction and close each move
// DialogActivity::LastFormActivity forward past the timestamps taken just before them.
void TDialogFormTest::closeStoresPositionKeys() {
    m_bench->store->SelectSection("Lager");
    const QDateTime before = QDateTime::currentDateTime();
    TDialogForm& form = MakeForm("fmHTTPServerMain");
    QVERIFY(DialogActivity::LastFormActivity() >= before);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QDateTime shown = QDateTime::currentDateTime();
    form.close();

    // A form that was never dragged stores its centred coordinates and SIZED 0.
    QCOMPARE(m_bench->Setting("fmHTTPServerMain_LEFT"), "659");
    QCOMPARE(m_bench->Setting("fmHTTPServerMain_TOP"), "358");
    QCOMPARE(m_bench->Setting("fmHTTPServerMain_SIZED"), "0");
    QCOMPARE(m_bench->Setting("fmHTTPServerMain_MONITOR"), "0");
    QVERIFY(DialogActivity::LastFormActivity() >= shown);
    // The keys belong to the current section, not to STANDARD.
    QCOMPARE(m_bench->store->ReadString("STANDARD", "fmHTTPServerMain_LEFT", "absent"), "absent");
    QCOMPARE(m_bench->store->ReadString("Lager", "fmHTTPServerMain_LEFT", "absent"), "659");
}

// The two monitors are 1920 wide and side by side, and the window is 603 wide. At x 1800 it has
// 120 pixels on monitor 0 and 483 on monitor 1, so 1 is stored; at x 1500 it has 420 against 183,
// so 0. A window on neither monitor takes the nearest.
void TDialogFormTest::closeStoresMonitorNumber_data() {
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("monitor");
    QTest::newRow("first") << QPoint(100, 100) << "0";
    QTest::newRow("second") << QPoint(2100, 100) << "1";
    QTest::newRow("mostly on the second") << QPoint(1800, 100) << "1";
    QTest::newRow("mostly on the first") << QPoint(1500, 100) << "0";
    QTest::newRow("off to the right: nearest") << QPoint(5000, 100) << "1";
    QTest::newRow("off to the left: nearest") << QPoint(-3000, 100) << "0";
}

void TDialogFormTest::closeStoresMonitorNumber() {
    QFETCH(QPoint, position);
    QFETCH(QString, monitor);
    m_bench->screens.SetMonitors({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}});
    TDialogForm& form = MakeForm("Kunde");
    // The form is never shown, yet close still writes the monitor key for the moved position.
    form.move(position);
    form.close();
    QCOMPARE(m_bench->Setting("Kunde_MONITOR"), monitor);
}

// A drag sets SIZED to 1, so the next form with the same name restores the dragged position. The
// first form is still held in m_form until MakeForm replaces it.
void TDialogFormTest::draggedWindowReopensWhereLeft() {
    {
        TDialogForm& form = MakeForm("Kunde");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        DragTo(form, QPoint(300, 200));
        QCOMPARE(form.pos(), QPoint(300, 200));
        form.close();
    }
    QCOMPARE(m_bench->Setting("Kunde_LEFT"), "300");
    QCOMPARE(m_bench->Setting("Kunde_TOP"), "200");
    QCOMPARE(m_bench->Setting("Kunde_SIZED"), "1");
    TDialogForm& again = MakeForm("Kunde");
    QCOMPARE(again.pos(), QPoint(300, 200));
    QCOMPARE(again.IsSized(), 1);
}

void TDialogFormTest::dragMovesByPointerOffset_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("header label") << "HeaderLabel";
    // An empty name presses the form itself; point 1,1 lies in the 2-pixel frame outside the body
    // panel.
    QTest::newRow("frame") << "";
}

void TDialogFormTest::dragMovesByPointerOffset() {
    QFETCH(QString, control);
    TDialogForm& form = MakeForm();
    form.SetHeaderText("Oppsett for dokumenttenar");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* pressed = control.isEmpty() ? &form : form.findChild<QWidget*>(control);
    QVERIFY(pressed);
    QCOMPARE(form.pos(), kCentred);

    QTest::mousePress(pressed, Qt::LeftButton, {}, QPoint(1, 1));
    // A press alone moves nothing.
    QCOMPARE(form.pos(), kCentred);
    // Positions are relative to the pressed control, which moves with the window.
    QTest::mouseMove(pressed, QPoint(21, 16));
    // Each move shifts the window by the pointer's offset from the press point: 21,16 - 1,1 =
    // 20,15. While dragging, the header shows the new position, 659 + 20 by 358 + 15, and IsSized
    // becomes 1.
    QCOMPARE(form.pos(), kCentred + QPoint(20, 15));
    QCOMPARE(form.HeaderText(), "679x373");
    QCOMPARE(form.IsSized(), 1);
    QTest::mouseMove(pressed, QPoint(-29, 1));
    // The offset of -29,1 from 1,1 is -30,0, which takes the window from +20,+15 to -10,+15.
    QCOMPARE(form.pos(), kCentred + QPoint(-10, 15));
    QCOMPARE(form.HeaderText(), "649x373");
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, QPoint(-29, 1));
    // The release puts back the header text that was set before the drag.
    QCOMPARE(form.HeaderText(), "Oppsett for dokumenttenar");

    // Without a pressed button the pointer moves nothing.
    QTest::mouseMove(pressed, QPoint(200, 100));
    QCOMPARE(form.pos(), kCentred + QPoint(-10, 15));
    QCOMPARE(form.HeaderText(), "Oppsett for dokumenttenar");
}

// An edge that ends within 10 pixels of a work-area edge snaps flush, 11 pixels stays, and a
// position past the left edge goes to 0. Example: right edge 1307 + 603 = 1910 is 10 short of 1920
// and snaps to 1317. In the corner row, 1322 is past the right limit and 710 + 324 = 1034 is 6
// short of 1040, giving 1317,716.
void TDialogFormTest::dragSnapsToWorkArea_data() {
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QPoint>("expected");
    // Work area 1920 x 1040, window 603 x 324: right edge at 1317, bottom edge at 716.
    QTest::newRow("free") << QPoint(300, 200) << QPoint(300, 200);
    QTest::newRow("10 from left") << QPoint(10, 200) << QPoint(0, 200);
    QTest::newRow("11 from left") << QPoint(11, 200) << QPoint(11, 200);
    QTest::newRow("past left") << QPoint(-8, 200) << QPoint(0, 200);
    QTest::newRow("10 from top") << QPoint(300, 10) << QPoint(300, 0);
    QTest::newRow("10 from right") << QPoint(1307, 200) << QPoint(1317, 200);
    QTest::newRow("11 from right") << QPoint(1306, 200) << QPoint(1306, 200);
    QTest::newRow("10 from task bar") << QPoint(300, 706) << QPoint(300, 716);
    QTest::newRow("corner") << QPoint(1322, 710) << QPoint(1317, 716);
}

void TDialogFormTest::dragSnapsToWorkArea() {
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, expected);
    TDialogForm& form = MakeForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    DragTo(form, wanted);
    QCOMPARE(form.pos(), expected);
}

// Only F11 without modifiers centres; with Shift or Ctrl the restored 300,200 stays.
void TDialogFormTest::f11Centres_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("centred");
    QTest::newRow("F11") << Qt::KeyboardModifiers() << true;
    QTest::newRow("Shift+F11") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+F11") << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

void TDialogFormTest::f11Centres() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, centred);
    Store("Kunde_LEFT", "300");
    Store("Kunde_TOP", "200");
    Store("Kunde_SIZED", "1");
    TDialogForm& form = MakeForm("Kunde");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_F11, modifiers);
    QCOMPARE(form.pos(), centred ? kCentred : QPoint(300, 200));
    // Centring also sets IsSized back to 0, so a later close would store the centred position.
    QCOMPARE(form.IsSized(), centred ? 0 : 1);
}

void TDialogFormTest::closePictureClosesAndSaves() {
    TDialogForm& form = MakeForm("Kunde");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* close = form.findChild<QLabel*>("CloseImage");
    // Released outside the picture: no click.
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(20, 20));
    // The click counts only when the release is inside the picture, so this press and release
    // neither closes the form nor writes keys.
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(200, 20));
    QVERIFY(form.isVisible());
    QVERIFY(m_bench->Setting("Kunde_LEFT").isEmpty());

    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(20, 20));
    // Polled, because the test allows the close to finish after mouseClick returns; the close then
    // stores the centred position as on any close.
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(m_bench->Setting("Kunde_LEFT"), "659");
    QCOMPARE(m_bench->Setting("Kunde_SIZED"), "0");
}

void TDialogFormTest::menuPictureSetsMenuFromDialog() {
    // The flag is read and set through the class rather than the form, so it is reset first and
    // does not depend on an earlier test.
    DialogActivity::SetMenuFromDialog(false);
    TDialogForm& form = MakeForm();
    auto* menu = form.findChild<QLabel*>("WhiteMenuImage");
    menu->show();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(27, 27));
    // The menu picture sets the flag but leaves the form open.
    QVERIFY(DialogActivity::MenuFromDialog());
    QVERIFY(form.isVisible());
}

void TDialogFormTest::activationCopiesHeaderToCaption() {
    TDialogForm& form = MakeForm();
    form.SetHeaderText("Oppsett for dokumenttenar");
    // SetHeaderText does not touch the caption; only activation copies the header text into
    // windowTitle.
    QVERIFY(form.windowTitle().isEmpty());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(form.windowTitle(), "Oppsett for dokumenttenar");
}

// A hidden window's message (the print window's) stands in the middle of the screen, not over
// the window.
void TDialogFormTest::centredMessageStandsInTheScreensMiddle() {
    // showMessage is cleared on a copy of the context, so the bench's handler is not used and a
    // real box must appear.
    tavlesrv::DialogContext context = m_bench->Context();
    context.showMessage = nullptr;
    // The local subclass only makes the protected ShowCentredMessage callable and inherits the
    // base constructors.
    struct Reporting : TDialogForm {
        using TDialogForm::ShowCentredMessage;
        using TDialogForm::TDialogForm;
    };
    Reporting form("TestDialog", context);
    // The form is moved to the top-left corner and never shown, so a box placed over the window
    // would land far from the screen centre.
    form.move(10, 10);
    QRect shown;
    // The handler is installed before the call; it records the box's frame and closes it, which
    // lets the modal call return.
    tavlesrv::test::WhenModalShown("CentredMessage", [&shown](QWidget* box) {
        shown = box->frameGeometry();
        box->close();
    });
    form.ShowCentredMessage("Cannot create a new print canvas");
    const QRect screen = form.screen()->geometry();
    QVERIFY(!shown.isNull());
    // Allows up to 40 pixels of Manhattan distance between the box centre and the screen centre.
    QVERIFY2((shown.center() - screen.center()).manhattanLength() <= 40,
             qPrintable(QString("box at %1,%2").arg(shown.center().x()).arg(shown.center().y())));
}

// QTEST_MAIN generates main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TDialogFormTest)
#include "TDialogFormTest.moc"
