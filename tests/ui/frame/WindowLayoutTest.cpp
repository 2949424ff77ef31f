/*
 * Checks the two window-placement helpers as pure functions. WindowLayoutFrame turns a monitor
 * rectangle, the primary screen and work-area heights, a layout code and a keep-task-bar flag into
 * a frame or no frame. NearestMonitor picks the index of the monitor closest to a point. Rows are
 * built in the _data slots and replayed by the matching slot through QFETCH, and a separate test
 * checks that the split layouts tile a monitor.
 */
#include "ui/frame/WindowLayout.h"

#include <QRect>
#include <QRegion>
#include <QtTest>

using tavlesrv::NearestMonitor;
using tavlesrv::ScreenRect;
using tavlesrv::WindowLayoutFrame;

namespace {

// Copies x, y, width and height in that order, matching the left, top, width and height fields
// read back from the results.
ScreenRect ToScreenRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void layoutFrame_data();
    void layoutFrame();
    void everyCodeTilesTheMonitor();
    void nearestMonitor_data();
    void nearestMonitor();
};

void WindowLayoutTest::layoutFrame_data() {
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("workAreaHeight");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("keepTaskbar");
    QTest::addColumn<QRect>("expected");  // null: unknown code, window unchanged

    // The primary full-HD monitor with a 40-pixel task bar, kept visible: h = 1040.
    const QRect hd(0, 0, 1920, 1080);
    // The expected frames for codes 0 to 25 at a usable height of 1040 are these. 1 and 2 are
    // halves stacked vertically, 3 and 4 side by side, and 5 a centred three-quarter window (1440
    // x 780 with margins 240 and 130). 6 to 8 are columns of thirds and 9 to 11 rows of thirds,
    // where 1040 / 3 truncates to 346. 12 to 15 are quarters, 16 to 24 ninths row by row, and 25 a
    // fixed 1024 x 640 frame.
    const struct {
        int code;
        QRect frame;
    } kept[] = {
        {0, {0, 0, 1920, 1040}},     {1, {0, 0, 1920, 520}},    {2, {0, 520, 1920, 520}},
        {3, {0, 0, 960, 1040}},      {4, {960, 0, 960, 1040}},  {5, {240, 130, 1440, 780}},
        {6, {0, 0, 640, 1040}},      {7, {640, 0, 640, 1040}},  {8, {1280, 0, 640, 1040}},
        {9, {0, 0, 1920, 346}},      {10, {0, 346, 1920, 346}}, {11, {0, 692, 1920, 346}},
        {12, {0, 0, 960, 520}},      {13, {960, 0, 960, 520}},  {14, {0, 520, 960, 520}},
        {15, {960, 520, 960, 520}},  {16, {0, 0, 640, 346}},    {17, {640, 0, 640, 346}},
        {18, {1280, 0, 640, 346}},   {19, {0, 346, 640, 346}},  {20, {640, 346, 640, 346}},
        {21, {1280, 346, 640, 346}}, {22, {0, 692, 640, 346}},  {23, {640, 692, 640, 346}},
        {24, {1280, 692, 640, 346}}, {25, {0, 0, 1024, 640}},
    };
    // These rows pass keepTaskbar true, so the height is the monitor's 1080 less the task bar's
    // 1080 - 1040 = 40.
    for (const auto& row : kept)
        QTest::addRow("1920x1080 task bar kept, code %d", row.code)
            << hd << 1080 << 1040 << row.code << true << row.frame;

    // The same monitor covering the task bar: h = 1080.
    const struct {
        int code;
        QRect frame;
    } whole[] = {
        {0, {0, 0, 1920, 1080}},     {1, {0, 0, 1920, 540}},    {2, {0, 540, 1920, 540}},
        {3, {0, 0, 960, 1080}},      {4, {960, 0, 960, 1080}},  {5, {240, 135, 1440, 810}},
        {6, {0, 0, 640, 1080}},      {7, {640, 0, 640, 1080}},  {8, {1280, 0, 640, 1080}},
        {9, {0, 0, 1920, 360}},      {10, {0, 360, 1920, 360}}, {11, {0, 720, 1920, 360}},
        {12, {0, 0, 960, 540}},      {13, {960, 0, 960, 540}},  {14, {0, 540, 960, 540}},
        {15, {960, 540, 960, 540}},  {16, {0, 0, 640, 360}},    {17, {640, 0, 640, 360}},
        {18, {1280, 0, 640, 360}},   {19, {0, 360, 640, 360}},  {20, {640, 360, 640, 360}},
        {21, {1280, 360, 640, 360}}, {22, {0, 720, 640, 360}},  {23, {640, 720, 640, 360}},
        {24, {1280, 720, 640, 360}}, {25, {0, 0, 1024, 640}},
    };
    // With keepTaskbar false the full 1080 is split, so thirds are exactly 360 and the centred
    // window is 810 high.
    for (const auto& row : whole)
        QTest::addRow("1920x1080 whole, code %d", row.code)
            << hd << 1080 << 1040 << row.code << false << row.frame;

    // Worked examples: task bar kept, truncating thirds, the centred window.
    QTest::newRow("example: layout 4, task bar kept")
        << hd << 1080 << 1040 << 4 << true << QRect(960, 0, 960, 1040);
    QTest::newRow("example: layout 2, task bar kept")
        << hd << 1080 << 1040 << 2 << true << QRect(0, 520, 1920, 520);
    QTest::newRow("example: layout 8 on 1920")
        << hd << 1080 << 1040 << 8 << false << QRect(1280, 0, 640, 1080);
    // 1000 / 3 truncates to 333, so the right column starts at 666 and ends one pixel short of the
    // monitor's right edge.
    QTest::newRow("example: layout 8 on 1000")
        << QRect(0, 0, 1000, 750) << 750 << 750 << 8 << false << QRect(666, 0, 333, 750);
    QTest::newRow("example: layout 5 without task bar")
        << hd << 1080 << 1040 << 5 << false << QRect(240, 135, 1440, 810);
    // When screen and work-area heights match, the task bar takes nothing and the kept frame is
    // the whole monitor.
    QTest::newRow("no task bar: keeping changes nothing")
        << hd << 1080 << 1080 << 0 << true << QRect(0, 0, 1920, 1080);

    // A second monitor right of the primary one, 1000 x 750, raised by 100: every part is
    // offset by its origin; the primary's task bar (40) is taken off its height too.
    const QRect second(1920, -100, 1000, 750);
    QTest::newRow("second: whole")
        << second << 1080 << 1040 << 0 << false << QRect(1920, -100, 1000, 750);
    // The task bar height comes from the primary's two heights (40) and is taken off this
    // monitor's 750, giving 710.
    QTest::newRow("second: whole, task bar kept")
        << second << 1080 << 1040 << 0 << true << QRect(1920, -100, 1000, 710);
    QTest::newRow("second: bottom half")
        << second << 1080 << 1040 << 2 << false << QRect(1920, 275, 1000, 375);
    QTest::newRow("second: right half")
        << second << 1080 << 1040 << 4 << false << QRect(2420, -100, 500, 750);
    // The expected 750 x 563 at (2045, -7) is 1000 less a quarter (250) and 750 less a truncated
    // quarter (187). The margins of 125 and 93 are added to the origin.
    QTest::newRow("second: centred")
        << second << 1080 << 1040 << 5 << false << QRect(2045, -7, 750, 563);
    QTest::newRow("second: right column")
        << second << 1080 << 1040 << 8 << false << QRect(2586, -100, 333, 750);
    // The kept height of 710 gives rows of 710 / 3 = 236, so the third row's top is -100 + 2 * 236
    // = 372.
    QTest::newRow("second: bottom row, task bar kept")
        << second << 1080 << 1040 << 11 << true << QRect(1920, 372, 1000, 236);
    QTest::newRow("second: bottom-right quarter")
        << second << 1080 << 1040 << 15 << false << QRect(2420, 275, 500, 375);
    // Ninths are 333 x 250 here; the middle one sits one step in from the origin on both axes:
    // 1920 + 333 and -100 + 250.
    QTest::newRow("second: middle ninth")
        << second << 1080 << 1040 << 20 << false << QRect(2253, 150, 333, 250);
    QTest::newRow("second: last ninth")
        << second << 1080 << 1040 << 24 << false << QRect(2586, 400, 333, 250);
    // Layout 25 is placed at (0, 0) here too, not at the monitor's origin, and keeping the task
    // bar does not shrink it.
    QTest::newRow("second: docked is on the origin")
        << second << 1080 << 1040 << 25 << true << QRect(0, 0, 1024, 640);
    // A negative origin is kept as it is: the left half starts at -1280 and is 640 wide.
    QTest::newRow("left of the primary: layout 3")
        << QRect(-1280, 0, 1280, 1024) << 1080 << 1040 << 3 << false << QRect(-1280, 0, 640, 1024);

    // Codes outside the table leave the window alone.
    for (const int code : {-1, 26, 27, 100, -25})
        QTest::addRow("unknown code %d", code) << hd << 1080 << 1040 << code << true << QRect();
}

void WindowLayoutTest::layoutFrame() {
    QFETCH(QRect, monitor);
    QFETCH(int, screenHeight);
    QFETCH(int, workAreaHeight);
    QFETCH(int, code);
    QFETCH(bool, keepTaskbar);
    QFETCH(QRect, expected);
    const std::optional<ScreenRect> frame =
        WindowLayoutFrame(ToScreenRect(monitor), screenHeight, workAreaHeight, code, keepTaskbar);
    // A null expected rectangle stands for no frame: the call must return an empty optional, and
    // the rectangle check is skipped.
    if (expected.isNull()) {
        QVERIFY(!frame.has_value());
        return;
    }
    QVERIFY(frame.has_value());
    QCOMPARE(QRect(frame->left, frame->top, frame->width, frame->height), expected);
}

// The halves, thirds, quarters and ninths cover the (kept) monitor without overlap where
// the sizes divide evenly.
void WindowLayoutTest::everyCodeTilesTheMonitor() {
    // Keeping the task bar leaves 1800 x 1020, which halves and thirds divide exactly (900 and 600
    // across, 510 and 340 down), so every set must tile it with no gaps.
    const ScreenRect monitor{300, 200, 1800, 1080};
    const std::vector<std::vector<int>> sets = {
        {1, 2},      {3, 4},           {6, 7, 8},
        {9, 10, 11}, {12, 13, 14, 15}, {16, 17, 18, 19, 20, 21, 22, 23, 24}};
    for (const std::vector<int>& set : sets) {
        QRegion covered;
        int area = 0;
        for (const int code : set) {
            const std::optional<ScreenRect> f = WindowLayoutFrame(monitor, 1080, 1020, code, true);
            QVERIFY(f.has_value());
            const QRect r(f->left, f->top, f->width, f->height);
            QVERIFY2(!covered.intersects(r), qPrintable(QString("code %1 overlaps").arg(code)));
            covered += r;
            area += r.width() * r.height();
        }
        // No overlap plus an area equal to the kept monitor's means the frames fill this bounding
        // rectangle with no holes.
        QCOMPARE(covered.boundingRect(), QRect(300, 200, 1800, 1020));
        QCOMPARE(area, 1800 * 1020);
    }
}

void WindowLayoutTest::nearestMonitor_data() {
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("expected");

    const QList<QRect> two{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    QTest::newRow("inside the first") << two << QPoint(100, 100) << 0;
    QTest::newRow("inside the second") << two << QPoint(2000, 10) << 1;
    // A QRect's width excludes its right edge, so x = 1920 already lies inside the second monitor.
    QTest::newRow("on the first's right edge: the second") << two << QPoint(1920, 0) << 1;
    QTest::newRow("last column of the first") << two << QPoint(1919, 1079) << 0;
    QTest::newRow("below the first, nearer it") << two << QPoint(1000, 1300) << 0;
    // (1900, 1200) is about 120 below the first but only 20 left of the second, whose height
    // reaches 1439, so the second is nearer.
    QTest::newRow("below the first but inside the second's height")
        << two << QPoint(1900, 1200) << 1;
    QTest::newRow("left of everything") << two << QPoint(-500, 500) << 0;
    QTest::newRow("right of everything") << two << QPoint(5000, 500) << 1;
    QTest::newRow("above the second") << two << QPoint(3000, -40) << 1;
    // Measured to the first's last column 99 and the second's first column 201, the point at 150
    // is 51 from each; the tie goes to the lower index.
    QTest::newRow("equally far: the first")
        << QList<QRect>{{0, 0, 100, 100}, {201, 0, 100, 100}} << QPoint(150, 50) << 0;
    QTest::newRow("no monitors") << QList<QRect>{} << QPoint(10, 10) << 0;
    // One monitor sits above the primary with negative y, and one sits left of it with negative x
    // and a shorter height of 1024.
    const QList<QRect> stacked{{0, 0, 1920, 1080}, {0, -1080, 1920, 1080}, {-1280, 0, 1280, 1024}};
    QTest::newRow("stacked above") << stacked << QPoint(500, -10) << 1;
    QTest::newRow("left one") << stacked << QPoint(-1, 1000) << 2;
    // (-600, 1060) is just below the left monitor's bottom but 600 left of the primary, so the
    // left one wins.
    QTest::newRow("left one, below it: nearest") << stacked << QPoint(-600, 1060) << 2;
}

void WindowLayoutTest::nearestMonitor() {
    QFETCH(QList<QRect>, monitors);
    QFETCH(QPoint, point);
    QFETCH(int, expected);
    std::vector<ScreenRect> list;
    for (const QRect& r : monitors) list.push_back(ToScreenRect(r));
    QCOMPARE(NearestMonitor(list, point.x(), point.y()), expected);
}

// No QApplication is created, since only pure functions are called.
QTEST_APPLESS_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
