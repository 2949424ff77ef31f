/*
 * Builds a frameless dialog window that remembers its place in the settings and can be moved by
 * dragging its own header label, snapping to monitor edges. The constructor builds the widget
 * tree, then FormCreate either restores the stored position or centres the window. FormClose runs
 * from an accepted close event and writes the position back under keys formed from the object
 * name. The event filter passes header-label mouse events to the window's mouse handlers, which
 * drive HeaderLabelMouseDown, Move and Up through the shared drag fields. It also turns releases
 * on the close and menu pictures into clicks, while RunModal runs a nested event loop that only a
 * non-spontaneous hide or destruction ends.
 */
#include "ui/frame/TDialogForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "ui/frame/DialogActivity.h"
#include "ui/frame/DialogPalette.h"

namespace tavlesrv {

namespace {

// The close picture is the header height less 10 pixels above and below: 55 - 2 * 10 = 35.
constexpr int kCloseImageHeight = TDialogForm::kHeaderHeight - 2 * 10;

// Text sizes are set in pixels, not points, so they stay in step with the fixed pixel sizes of the
// panels and pictures.
QFont PixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Area shared by two rectangles, or 0 when they only touch or lie apart. The product is taken in
// long long. Example: a 1920x1080 monitor at (0,0) and a 603x324 window at (1800,100) share 120 x
// 324 = 38880 pixels.
long long OverlapArea(const ScreenRect& a, const QRect& b) {
    const long long w = std::min(a.left + a.width, b.x() + b.width()) - std::max(a.left, b.x());
    const long long h = std::min(a.top + a.height, b.y() + b.height()) - std::max(a.top, b.y());
    return (w > 0 && h > 0) ? w * h : 0;
}

// Squared gap between two rectangles. Each axis adds the distance between the facing edges, or 0
// where they overlap on that axis, so distances can be compared without a square root.
long long DistanceSquared(const ScreenRect& a, const QRect& b) {
    const long long dx = std::max({0, a.left - (b.x() + b.width()), b.x() - (a.left + a.width)});
    const long long dy = std::max({0, a.top - (b.y() + b.height()), b.y() - (a.top + a.height)});
    return dx * dx + dy * dy;
}

}  // namespace

// Uses the base design size of 603 x 324.
TDialogForm::TDialogForm(const QString& name, const DialogContext& context, QWidget* parent)
    : TDialogForm(name, context, QSize(kDesignWidth, kDesignHeight), parent) {}

TDialogForm::TDialogForm(const QString& name, const DialogContext& context, const QSize& designSize,
                         QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_context(context) {
    setObjectName(name);
    setFont(PixelFont("Segoe UI", 16));
    // The window is sized before FormCreate, because the centring there uses width() and height().
    resize(designSize);
    // BuildLayout must run first, since FormCreate's LoadDefaultColors colours the panels it
    // creates.
    BuildLayout();
    FormCreate();
}

void TDialogForm::BuildLayout() {
    // The margins of this layout are the padding through which the window's frame colour shows
    // around FirstPanel; SetPadding and Padding read and write them.
    m_frameLayout = new QVBoxLayout(this);
    m_frameLayout->setSpacing(0);

    m_firstPanel = new QWidget(this);
    m_firstPanel->setObjectName("FirstPanel");
    // Only the frame and the header label move the window, not a press on the body.
    m_firstPanel->setAttribute(Qt::WA_NoMousePropagation);
    m_frameLayout->addWidget(m_firstPanel);
    m_bodyLayout = new QVBoxLayout(m_firstPanel);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);

    // Header row, left to right: the menu picture (hidden at first), the close picture, then the
    // title label, which takes the remaining width.
    m_headerPanel = new QWidget(m_firstPanel);
    m_headerPanel->setObjectName("Headerpanel");
    m_headerPanel->setFixedHeight(kHeaderHeight);
    m_headerPanel->setFont(PixelFont("Segoe UI Light", 16));
    m_bodyLayout->addWidget(m_headerPanel);
    m_headerLayout = new QHBoxLayout(m_headerPanel);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);

    m_whiteMenuImage = new QLabel(m_headerPanel);
    m_whiteMenuImage->setObjectName("WhiteMenuImage");
    m_whiteMenuImage->setFixedSize(kHeaderHeight, kHeaderHeight);
    m_whiteMenuImage->setAlignment(Qt::AlignCenter);
    m_whiteMenuImage->setCursor(Qt::PointingHandCursor);
    m_whiteMenuImage->setPixmap(MenuGlyph(Qt::white, kCloseImageHeight));
    m_whiteMenuImage->hide();
    // Filtered so that a left release inside the picture counts as a click and calls
    // WhiteMenuImageClick.
    m_whiteMenuImage->installEventFilter(this);
    m_headerLayout->addWidget(m_whiteMenuImage);

    m_closeImage = new QLabel(m_headerPanel);
    m_closeImage->setObjectName("CloseImage");
    m_closeImage->setFixedSize(kHeaderHeight, kCloseImageHeight);
    m_closeImage->setAlignment(Qt::AlignCenter);
    m_closeImage->setCursor(Qt::PointingHandCursor);
    // A dark stroke, for the light header of the base window.
    m_closeImage->setPixmap(CloseGlyph(QColor(0x40, 0x40, 0x30), kCloseImageHeight));
    m_closeImage->installEventFilter(this);
    m_headerLayout->addWidget(m_closeImage, 0, Qt::AlignVCenter);

    m_headerLabel = new QLabel(m_headerPanel);
    m_headerLabel->setObjectName("HeaderLabel");
    m_headerLabel->setAlignment(Qt::AlignCenter);
    m_headerLabel->setFont(PixelFont("Segoe UI", 21));
    // A long title must not widen the window.
    m_headerLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The title is the drag handle: its filter passes presses, moves and releases to this window's
    // mouse handlers.
    m_headerLabel->setCursor(Qt::SizeAllCursor);
    QPalette titlePalette = m_headerLabel->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0x55, 0x6B, 0x2F));
    m_headerLabel->setPalette(titlePalette);
    m_headerLabel->installEventFilter(this);
    m_headerLayout->addWidget(m_headerLabel, 1);

    // The middle row holds the client column; derived windows add widgets beside it, such as the
    // right-edge grip of the sizeable form.
    m_middleLayout = new QHBoxLayout;
    m_middleLayout->setContentsMargins(0, 0, 0, 0);
    m_middleLayout->setSpacing(0);
    m_bodyLayout->addLayout(m_middleLayout, 1);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_middleLayout->addLayout(column, 1);

    m_clientArea = new QWidget(m_firstPanel);
    m_clientArea->setObjectName("ClientArea");
    column->addWidget(m_clientArea, 1);

    // The bar's 3-pixel margins live in a panel that shows and hides with the bar, so a
    // hidden bar takes no room at all.
    m_barPanel = new QWidget(m_firstPanel);
    m_barPanel->setObjectName("BarPanel");
    auto* barRow = new QHBoxLayout(m_barPanel);
    barRow->setContentsMargins(3, 3, 3, 3);
    m_bar = new QProgressBar(m_barPanel);
    m_bar->setObjectName("Bar");
    m_bar->setFixedHeight(12);
    m_bar->setTextVisible(false);
    m_bar->hide();
    // The filter sees the bar's ShowToParent and HideToParent events and makes m_barPanel follow
    // them.
    m_bar->installEventFilter(this);
    barRow->addWidget(m_bar);
    m_barPanel->hide();
    column->addWidget(m_barPanel);
}

void TDialogForm::FormCreate() {
    DialogActivity::TouchLastFormActivity();
    // When this setting is true, stored coordinates are used as they are, even if they lie off the
    // desktop.
    const bool adjust = !m_context.settings.GetSettingBool("NotAdjustWindowToScreen");
    m_lastHeader.clear();
    setWindowState(Qt::WindowNoState);
    LoadDefaultColors();
    m_drag = false;
    SetPadding(DialogPalette::DialogPadding);

    // With Ctrl and Shift held while the window is created, the stored position is ignored and the
    // window is centred.
    if (CtrlAndShiftHeld()) {
        CenterWindow();
        return;
    }
    int left = m_context.settings.GetSettingInt(Key("_LEFT"));
    int top = m_context.settings.GetSettingInt(Key("_TOP"));
    const int sized = m_context.settings.GetSettingInt(Key("_SIZED"));
    // Only a window stored as placed by the user (_SIZED of 1) is restored; any other value
    // centres it.
    if (sized != 1) {
        CenterWindow();
        return;
    }
    const DesktopBounds& bounds = m_context.bounds;
    // A left edge below the desktop minimum, or within 100 px of its right limit, becomes the
    // current monitor's left edge. Example: with MaxWidth 3840, a stored 3800 exceeds 3740 and is
    // reset.
    if (adjust && (left < bounds.MinLeft || left > bounds.MaxWidth - 100))
        left = CurrentMonitor().left;
    // x is applied before top is checked, so the CurrentMonitor call for top already sees the new
    // left edge.
    move(left, y());
    // The same check for the top edge, with a 30 px margin at the bottom.
    if (adjust && (top < bounds.MinTop || top > bounds.MaxHeight - 30)) top = CurrentMonitor().top;
    move(x(), top);
    // Marks the window as placed, so FormClose stores _SIZED as 1 and the next creation restores
    // it.
    m_isSized = 1;
}

void TDialogForm::CenterWindow() {
    const ScreenRect work = WorkArea();
    // Centres within the size of the primary work area, measured from (0,0), using the window's
    // current size.
    move(work.width / 2 - width() / 2, work.height / 2 - height() / 2);
    // 0 makes the next creation centre the window instead of restoring it.
    m_isSized = 0;
}

void TDialogForm::SetBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // Without auto-fill the palette's Window colour is not painted behind a child widget.
    widget->setAutoFillBackground(true);
}

void TDialogForm::LoadDefaultColors() {
    const DialogPalette& colors = DialogPalette::Current();
    // The frame colour shows only in the padding margin; the body colour fills FirstPanel and the
    // header.
    SetBackground(this, colors.DialogFrameColor);
    SetBackground(m_firstPanel, colors.DialogBodyColor);
    SetBackground(m_headerPanel, colors.DialogBodyColor);
}

QString TDialogForm::HeaderText() const { return m_headerLabel->text(); }

void TDialogForm::SetHeaderText(const QString& text) { m_headerLabel->setText(text); }

// Example: size 35 gives a pen of max(2, 2.5) = 2.5 and an inset of 10.5, so both diagonals run
// from 10.5 to 24.5.
QPixmap TDialogForm::CloseGlyph(const QColor& stroke, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(stroke, std::max(2.0, size / 14.0), Qt::SolidLine, Qt::RoundCap));
    const double inset = size * 0.3;
    painter.drawLine(QPointF(inset, inset), QPointF(size - inset, size - inset));
    painter.drawLine(QPointF(size - inset, inset), QPointF(inset, size - inset));
    return pixmap;
}

// Example: size 35 gives a pen of about 2.92 and three bars at y 10.5, 17.5 and 24.5, running from
// x 8.75 to 26.25.
QPixmap TDialogForm::MenuGlyph(const QColor& stroke, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(stroke, std::max(2.0, size / 12.0), Qt::SolidLine, Qt::RoundCap));
    const double inset = size * 0.25;
    for (int line = 0; line < 3; ++line) {
        const double y = size * (0.3 + 0.2 * line);
        painter.drawLine(QPointF(inset, y), QPointF(size - inset, y));
    }
    return pixmap;
}

// On each activation the window title copies the header text.
void TDialogForm::FormActivate() { setWindowTitle(HeaderText()); }

// Keys such as "Report_LEFT" for an object named "Report". _MONITOR stores the index from
// MonitorNumber.
void TDialogForm::FormClose() {
    SettingsStore& settings = m_context.settings;
    settings.PutSettingInt(Key("_LEFT"), x());
    settings.PutSettingInt(Key("_TOP"), y());
    settings.PutSettingInt(Key("_SIZED"), m_isSized);
    settings.PutSettingInt(Key("_MONITOR"), MonitorNumber());
    DialogActivity::TouchLastFormActivity();
}

// The position is in header-label coordinates. The label moves with the window, so the offset of a
// later pointer position from this one is the distance to move. The title is saved because
// dragging overwrites it with coordinates.
void TDialogForm::HeaderLabelMouseDown(const QPoint& position) {
    m_startX = position.x();
    m_startY = position.y();
    m_drag = true;
    m_lastHeader = HeaderText();
}

// Example: press at (100,20), pointer now at (130,25) in the label, so the window moves 30 right
// and 5 down, is snapped, and the title shows the new corner as, for instance, "330x205".
void TDialogForm::HeaderLabelMouseMove(const QPoint& position) {
    const QPoint target =
        Snapped(QPoint(x() + position.x() - m_startX, y() + position.y() - m_startY));
    move(target);
    m_isSized = 1;
    SetHeaderText(QString("%1x%2").arg(target.x()).arg(target.y()));
}

// Puts back the title saved at the press.
void TDialogForm::HeaderLabelMouseUp() {
    m_drag = false;
    if (!m_lastHeader.isEmpty()) {
        SetHeaderText(m_lastHeader);
        m_lastHeader.clear();
    }
}

// The area is the one the moved rectangle overlaps most. A monitor with no overlap is never
// chosen, which leaves the primary work area, and index 0 is taken as the primary.
QPoint TDialogForm::Snapped(QPoint topLeft) const {
    // The work area of the monitor the window is being moved onto; Qt tells the work area
    // of the primary monitor only, the others snap to their bounds.
    const QRect moved(topLeft, size());
    ScreenRect area = m_context.screens.PrimaryWorkArea();
    const std::vector<ScreenRect> monitors = m_context.screens.Monitors();
    long long best = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long long overlap = OverlapArea(monitors[i], moved);
        if (overlap > best) {
            best = overlap;
            area = i == 0 ? m_context.screens.PrimaryWorkArea() : monitors[i];
        }
    }
    // The start edge is tested first and wins. Example: area 0..1920, width 603 and x 1310 put the
    // right edge at 1913, 7 from 1920, so x becomes 1317.
    const auto snap = [](int& start, int length, int areaStart, int areaLength) {
        if (std::abs(start - areaStart) <= kSnapDistance)
            start = areaStart;
        else if (std::abs(start + length - (areaStart + areaLength)) <= kSnapDistance)
            start = areaStart + areaLength - length;
    };
    snap(topLeft.rx(), width(), area.left, area.width);
    snap(topLeft.ry(), height(), area.top, area.height);
    return topLeft;
}

void TDialogForm::F11Pressed() { CenterWindow(); }

void TDialogForm::CloseImageClick() { close(); }

void TDialogForm::WhiteMenuImageClick() { DialogActivity::SetMenuFromDialog(true); }

bool TDialogForm::event(QEvent* event) {
    // Activation hooks run before the default handling, and the event still reaches QWidget.
    if (event->type() == QEvent::WindowActivate) FormActivate();
    if (event->type() == QEvent::WindowDeactivate) FormDeactivate();
    return QWidget::event(event);
}

bool TDialogForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Returns false so that the bar still handles its own show and hide.
    if (watched == m_bar && (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
        m_barPanel->setVisible(type == QEvent::ShowToParent);
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Consumed, so the label itself never handles them; the forwarded positions stay in label
    // coordinates.
    if (watched == m_headerLabel) {
        if (type == QEvent::MouseButtonPress) mousePressEvent(mouse);
        if (type == QEvent::MouseMove) mouseMoveEvent(mouse);
        if (type == QEvent::MouseButtonRelease) mouseReleaseEvent(mouse);
        return true;
    }
    // A click is a left release still inside the picture, so pressing and sliding off cancels it.
    // Releases are consumed either way, while presses and moves pass on.
    if ((watched == m_closeImage || watched == m_whiteMenuImage) &&
        type == QEvent::MouseButtonRelease) {
        auto* picture = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton &&
            picture->rect().contains(mouse->position().toPoint())) {
            if (watched == m_closeImage)
                CloseImageClick();
            else
                WhiteMenuImageClick();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The header label forwards its mouse events here, so positions are relative to whichever
// of the two was pressed.
void TDialogForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) HeaderLabelMouseDown(event->position().toPoint());
}

void TDialogForm::mouseMoveEvent(QMouseEvent* event) {
    // Moves only count while a drag started by a left press is running.
    if (m_drag && (event->buttons() & Qt::LeftButton))
        HeaderLabelMouseMove(event->position().toPoint());
}

void TDialogForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) HeaderLabelMouseUp();
}

TDialogForm::~TDialogForm() {
    // A modal wait on a window that goes away ends; its caller sees the deletion.
    if (m_modalLoop) m_modalLoop->quit();
}

bool TDialogForm::RunModal() {
    // A nested call returns false at once and does not show the window.
    if (m_modalLoop) return false;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // A QPointer clears itself when the local loop is destroyed on return, so ModalRunning is
    // false again afterwards.
    m_modalLoop = &loop;
    // Detects deletion during the wait, since the destructor quits the loop.
    const QPointer<TDialogForm> self(this);
    show();
    activateWindow();
    // A hide during show() would quit a loop that is not yet running, so the wait starts only if
    // the window is still visible.
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    return !self.isNull();
}

void TDialogForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised dialog is still open: ending the wait would free it unsaved.
    if (m_modalLoop && !event->spontaneous()) m_modalLoop->quit();
}

void TDialogForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The position is saved only for an accepted close; an override that ignores the event skips
    // the save.
    if (event->isAccepted()) FormClose();
}

void TDialogForm::keyPressEvent(QKeyEvent* event) {
    // Only plain F11 counts; with any modifier the key goes to QWidget.
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        F11Pressed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Reads the modifier state at the moment of the call, not from an event; the context hook replaces
// this query when set.
bool TDialogForm::CtrlAndShiftHeld() const {
    const Qt::KeyboardModifiers held = m_context.keyboardModifiers
                                           ? m_context.keyboardModifiers()
                                           : QGuiApplication::queryKeyboardModifiers();
    return (held & Qt::ControlModifier) && (held & Qt::ShiftModifier);
}

bool TDialogForm::ShiftHeld() const {
    const Qt::KeyboardModifiers held = m_context.keyboardModifiers
                                           ? m_context.keyboardModifiers()
                                           : QGuiApplication::queryKeyboardModifiers();
    return held & Qt::ShiftModifier;
}

void TDialogForm::ShowMessage(const QString& text) {
    if (m_context.showMessage)
        m_context.showMessage(text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

// adjustSize gives the box its real size first, so its centre can be put on the screen's centre.
// The primary screen is used as a fallback, and the box is not moved when there is no screen.
void TDialogForm::ShowCentredMessage(const QString& text) {
    if (m_context.showMessage) {
        m_context.showMessage(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok);
    box.setObjectName("CentredMessage");
    box.adjustSize();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) box.move(screen->geometry().center() - box.rect().center());
    box.exec();
}

// The title is the application name, not the window title.
void TDialogForm::ShowError(const QString& text) {
    if (m_context.showError)
        m_context.showError(text);
    else
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), text);
}

std::string TDialogForm::Key(const char* suffix) const {
    return objectName().toStdString() + suffix;
}

// The monitor with the largest overlap with the window's geometry wins, ties going to the lower
// index. If none overlaps, the smallest squared gap wins, and an empty list gives 0.
int TDialogForm::MonitorNumber() const {
    const std::vector<ScreenRect> monitors = m_context.screens.Monitors();
    const QRect window = geometry();
    int found = 0;
    long long bestOverlap = 0;
    long long bestDistance = -1;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long long overlap = OverlapArea(monitors[i], window);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            found = static_cast<int>(i);
        }
    }
    if (bestOverlap > 0) return found;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long long distance = DistanceSquared(monitors[i], window);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

ScreenRect TDialogForm::CurrentMonitor() const {
    const std::vector<ScreenRect> monitors = m_context.screens.Monitors();
    // The empty case is checked here, since MonitorNumber would return 0 into an empty list.
    if (monitors.empty()) return m_context.screens.PrimaryWorkArea();
    return monitors[MonitorNumber()];
}

ScreenRect TDialogForm::WorkArea() const { return m_context.screens.PrimaryWorkArea(); }

void TDialogForm::SetPadding(int padding) {
    m_frameLayout->setContentsMargins(padding, padding, padding, padding);
}

// Reads the left margin only; SetPadding sets all four to the same value.
int TDialogForm::Padding() const { return m_frameLayout->contentsMargins().left(); }

}  // namespace tavlesrv
