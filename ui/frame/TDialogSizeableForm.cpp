/*
 * Extends the dialog into a resizable window with a dark header, a hidden message line, grips on
 * the right edge, bottom and bottom-right corner, and pictures for minimise, maximise-or-position
 * and setup. Its constructor runs after the base constructor has built and placed the window. It
 * adds these widgets, then its own FormCreate restores the size from <name>_WIDTH and _HEIGHT or
 * from the shared WinFrame settings. The event filter turns grip drags into resizes through the
 * m_size fields and turns releases into picture clicks. Each resize ends in AdjustBorder, which
 * drops the frame padding when the window fills the work area, and each non-spontaneous show runs
 * FormShow with the placement chosen by s_SetupNewWindow.
 */
#include "ui/frame/TDialogSizeableForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "ui/frame/DialogPalette.h"
#include "ui/frame/TSelectWindowForm.h"
#include "ui/frame/WindowLayout.h"

namespace tavlesrv {

namespace {

constexpr int kPictureSize = 18;
// A stored width or height at or below these minimums counts as unset.
constexpr int kMinimumWidth = 200;
constexpr int kMinimumHeight = 55;
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

enum class Glyph { Minimize, Maximize, Setup };

// White strokes on an 18 px square, for the dark header.
QPixmap DrawGlyph(Glyph glyph) {
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
        case Glyph::Minimize:
            painter.drawLine(QPointF(4, 13), QPointF(14, 13));
            break;
        case Glyph::Maximize:
            painter.drawRect(QRectF(4, 4, 10, 10));
            break;
        case Glyph::Setup:
            // A ring of radius 3.5 with eight spokes every 45 degrees, each running from radius
            // 5.5 to 7.5 around (9,9).
            painter.drawEllipse(QPointF(9, 9), 3.5, 3.5);
            for (int spoke = 0; spoke < 8; ++spoke) {
                painter.save();
                painter.translate(9, 9);
                painter.rotate(45.0 * spoke);
                painter.drawLine(QPointF(0, 5.5), QPointF(0, 7.5));
                painter.restore();
            }
            break;
    }
    return pixmap;
}

}  // namespace

TDialogSizeableForm::TDialogSizeableForm(const QString& name, const DialogContext& context,
                                         QWidget* parent)
    : TDialogSizeableForm(name, context, QSize(kDesignWidth, kDesignHeight), parent) {}

TDialogSizeableForm::TDialogSizeableForm(const QString& name, const DialogContext& context,
                                         const QSize& designSize, QWidget* parent)
    : TDialogForm(name, context, designSize, parent) {
    BuildSizeableLayout();
    // LoadDefaultColors is virtual, but during base construction only the base version ran. This
    // FormCreate calls it again now that m_topRightPanel and m_widthSizePanel exist.
    FormCreate();
}

// Placed by absolute geometry inside the top-right panel, which has no layout. Its filter turns a
// left release inside it into a click.
QLabel* TDialogSizeableForm::AddPicture(const char* name, const QPixmap& picture,
                                        const QRect& place, const QString& hint) {
    auto* image = new QLabel(m_topRightPanel);
    image->setObjectName(name);
    image->setGeometry(place);
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(picture);
    image->setCursor(Qt::PointingHandCursor);
    image->setToolTip(hint);
    image->installEventFilter(this);
    return image;
}

void TDialogSizeableForm::BuildSizeableLayout() {
    WhiteMenuImage()->setFixedSize(kHeaderHeight - 6, kHeaderHeight - 6);
    HeaderLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    HeaderLabel()->setContentsMargins(3, 3, 3, 3);
    // Readable on the dark header before the first activation too: inactive is silver.
    SetTitleColor(kSilver);
    // Redrawn in white at the close label's height (35) so it shows on the dark header.
    CloseImage()->setPixmap(CloseGlyph(Qt::white, CloseImage()->height()));

    m_topRightPanel = new QWidget(Headerpanel());
    m_topRightPanel->setObjectName("TopRightPanel");
    // 56 px holds two columns of 18 px pictures at x 6 and 30, in rows at y 3 and 27.
    m_topRightPanel->setFixedWidth(56);
    m_headerLayout->addWidget(m_topRightPanel);
    m_minimizeWindowImage =
        AddPicture("MinimizeWindowImage", DrawGlyph(Glyph::Minimize),
                   QRect(6, 3, kPictureSize, kPictureSize), "Minimer programmet");
    m_maxWindowImage = AddPicture(
        "MaxWindowImage", DrawGlyph(Glyph::Maximize), QRect(30, 3, kPictureSize, kPictureSize),
        QString::fromUtf8("Hold nede shift-tasten for å maksimere til hele skjermen "));
    m_setupImage = AddPicture("SetupImage", DrawGlyph(Glyph::Setup),
                              QRect(30, 27, kPictureSize, kPictureSize), "Oppsett / Innstillinger");
    m_qLabel = new QLabel("Q", m_topRightPanel);
    m_qLabel->setObjectName("QLabel");
    m_qLabel->setGeometry(6, 25, kPictureSize, kPictureSize);
    QFont bold = m_qLabel->font();
    bold.setBold(true);
    m_qLabel->setFont(bold);
    QPalette yellow = m_qLabel->palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    m_qLabel->setPalette(yellow);
    m_qLabel->hide();

    m_messagePanel = new QWidget(FirstPanel());
    m_messagePanel->setObjectName("MessagePanel");
    m_messagePanel->setFixedHeight(34);
    auto* messageRow = new QHBoxLayout(m_messagePanel);
    messageRow->setContentsMargins(4, 0, 4, 0);
    m_dnsh = new QCheckBox("Disable Message Line", m_messagePanel);
    m_dnsh->setObjectName("DNSH");
    QFont small = m_dnsh->font();
    small.setPixelSize(12);
    m_dnsh->setFont(small);
    connect(m_dnsh, &QCheckBox::clicked, this, [this] { DisableMessageLineClick(); });
    messageRow->addWidget(m_dnsh);
    m_messageLabel = new QLabel("New message, press this line to see more ...", m_messagePanel);
    m_messageLabel->setObjectName("MessageLabel");
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setCursor(Qt::PointingHandCursor);
    messageRow->addWidget(m_messageLabel, 1);
    m_closeMessage = new QLabel("x", m_messagePanel);
    m_closeMessage->setObjectName("CloseMessage");
    m_closeMessage->setFont(bold);
    QPalette red = m_closeMessage->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_closeMessage->setPalette(red);
    m_closeMessage->setCursor(Qt::PointingHandCursor);
    m_closeMessage->installEventFilter(this);
    messageRow->addWidget(m_closeMessage);
    m_messagePanel->hide();
    // Index 1 puts the message line directly under the header, above the middle row.
    m_bodyLayout->insertWidget(1, m_messagePanel);

    m_messageTimer = new QTimer(this);
    m_messageTimer->setObjectName("Messagetimer");
    m_messageTimer->setInterval(10000);

    m_widthSizePanel = new QWidget(FirstPanel());
    m_widthSizePanel->setObjectName("WidthSizePanel");
    m_widthSizePanel->setFixedWidth(5);
    m_widthSizePanel->setCursor(Qt::SizeHorCursor);
    m_widthSizePanel->installEventFilter(this);
    // The right-edge grip sits beside the client column in the middle row.
    m_middleLayout->addWidget(m_widthSizePanel);

    // The bottom grip comes after the middle row, with the corner sizer pushed to its right end by
    // the stretch.
    m_bottomPanel = new QWidget(FirstPanel());
    m_bottomPanel->setObjectName("BottomPanel");
    m_bottomPanel->setFixedHeight(6);
    m_bottomPanel->setCursor(Qt::SizeVerCursor);
    SetBackground(m_bottomPanel, kSkyBlue);
    m_bottomPanel->installEventFilter(this);
    auto* bottomRow = new QHBoxLayout(m_bottomPanel);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    bottomRow->addStretch(1);
    m_sizer = new QWidget(m_bottomPanel);
    m_sizer->setObjectName("Sizer");
    m_sizer->setFixedSize(8, 6);
    m_sizer->setCursor(Qt::SizeFDiagCursor);
    SetBackground(m_sizer, Qt::gray);
    m_sizer->installEventFilter(this);
    bottomRow->addWidget(m_sizer);
    m_bodyLayout->addWidget(m_bottomPanel);
}

void TDialogSizeableForm::FormCreate() {
    try {
        LoadDefaultColors();
        m_sizeX = m_sizeY = 0;
        m_sizeing = m_vertSizeing = m_horSizeing = false;
        m_lastHeight = 0;
        // With Ctrl and Shift held, nothing is restored and the window keeps its design size.
        if (!CtrlAndShiftHeld()) {
            const SettingsStore& settings = m_context.settings;
            int w = settings.GetSettingInt(Key("_WIDTH"));
            int h = settings.GetSettingInt(Key("_HEIGHT"));
            if (settings.GetSettingInt(Key("_SIZED")) == 1) {
                // No platform lets a window grow past the desktop; a broken file must not
                // make a window of gigapixels.
                const ScreenRect desktop = VirtualDesktop(m_context.screens);
                // Example: a stored width of 50000 on a desktop 3840 wide becomes 3840.
                w = std::min(w, desktop.width);
                h = std::min(h, desktop.height);
                SetIsSized(1);
            } else {
                // Example: work height 1040, WinFrameTop 0 and a stored height of 0 give a height
                // of 1040 - 0 = 1040.
                const ScreenRect work = WorkArea();
                const int top = settings.GetSettingInt("WinFrameTop");
                const int left = settings.GetSettingInt("WinFrameLeft");
                move(left, top);
                h = settings.GetSettingInt("WinFrameHeight");
                if (h <= kMinimumHeight) h = work.height - top;
                w = settings.GetSettingInt("WinFrameWidth");
                if (w <= kMinimumWidth) w = work.width - left;
                SetIsSized(0);
            }
            // A final floor: a width under 200 becomes 400, and a height under 55 becomes 200.
            if (w < kMinimumWidth) w = 400;
            if (h < kMinimumHeight) h = 200;
            resize(w, h);
        }
    } catch (const std::exception&) {
        ShowMessage("-- Feil i TDialogSizeableForm.FormCreate ");
    }
    m_dnsh->setText("Disable Message Line");
}

void TDialogSizeableForm::LoadDefaultColors() {
    // The base sets the frame and body colours first; the header, top-right panel and right grip
    // are recoloured here.
    TDialogForm::LoadDefaultColors();
    const DialogPalette& colors = DialogPalette::Current();
    SetBackground(Headerpanel(), colors.DialogHeaderColor);
    SetBackground(m_topRightPanel, colors.DialogHeaderColor);
    SetBackground(m_widthSizePanel, colors.DialogBodyColor);
}

void TDialogSizeableForm::SetFrame(int left, int top, int width, int height) {
    move(left, top);
    resize(width, height);
}

// The shared WinFrame rectangle. It is marked as not sized, so the next creation uses that
// rectangle again rather than this window's own size.
void TDialogSizeableForm::SetDefaultPosition() {
    const SettingsStore& settings = m_context.settings;
    SetFrame(settings.GetSettingInt("WinFrameLeft"), settings.GetSettingInt("WinFrameTop"),
             settings.GetSettingInt("WinFrameWidth"), settings.GetSettingInt("WinFrameHeight"));
    SetIsSized(0);
}

bool TDialogSizeableForm::IsDefaultPosition() const {
    const SettingsStore& settings = m_context.settings;
    // True only when all four values match the WinFrame settings.
    return y() == settings.GetSettingInt("WinFrameTop") &&
           x() == settings.GetSettingInt("WinFrameLeft") &&
           height() == settings.GetSettingInt("WinFrameHeight") &&
           width() == settings.GetSettingInt("WinFrameWidth");
}

void TDialogSizeableForm::SetFullScreen() {
    // Fills the whole monitor the window is on, not just its work area.
    const ScreenRect monitor = CurrentMonitor();
    SetFrame(monitor.left, monitor.top, monitor.width, monitor.height);
    SetIsSized(1);
}

// The window fills the screen when it sits at (0,0), as wide as the work area and as high as
// either the work area or the first monitor's full height. In that case it gets no padding, so no
// frame shows.
void TDialogSizeableForm::AdjustBorder() {
    const ScreenRect work = WorkArea();
    const std::vector<ScreenRect> monitors = m_context.screens.Monitors();
    const int screenHeight = monitors.empty() ? work.height : monitors.front().height;
    const bool fills = width() == work.width &&
                       (height() == work.height || height() == screenHeight) && x() == 0 &&
                       y() == 0;
    SetPadding(fills ? 0 : DialogPalette::DialogPadding);
}

void TDialogSizeableForm::showEvent(QShowEvent* event) {
    // A window coming back from the task bar is not shown anew.
    if (!event->spontaneous()) FormShow();
    TDialogForm::showEvent(event);
}

void TDialogSizeableForm::FormShow() {
    const SettingsStore& settings = m_context.settings;
    // 1 pulls back a window reaching past the work area and restores it from minimised. 2 shifts
    // the WinFrame rectangle right by 110 and narrows it by 110, so the right edge stays put: left
    // 0 and width 1920 become 110 and 1810. Other values leave the window where it is.
    switch (settings.GetSettingInt("s_SetupNewWindow")) {
        case 0:
            // The docked-window layout of the position picker.
            SetWindowLayout(*this, kDockedWindowLayout, false, 0, m_context.screens);
            break;
        case 1:
            if (x() + width() > WorkArea().width) SetDefaultPosition();
            if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
            break;
        case 2:
            SetFrame(settings.GetSettingInt("WinFrameLeft") + 110,
                     settings.GetSettingInt("WinFrameTop"),
                     settings.GetSettingInt("WinFrameWidth") - 110,
                     settings.GetSettingInt("WinFrameHeight"));
            break;
        default:
            break;
    }
    AdjustBorder();
    m_messageLabel->setText("New message, press this line to see more ...");
}

void TDialogSizeableForm::SetTitleColor(const QColor& color) {
    QPalette palette = HeaderLabel()->palette();
    palette.setColor(QPalette::WindowText, color);
    HeaderLabel()->setPalette(palette);
}

void TDialogSizeableForm::FormActivate() {
    TDialogForm::FormActivate();
    // White while active; FormDeactivate turns it silver again.
    SetTitleColor(Qt::white);
}

void TDialogSizeableForm::FormDeactivate() { SetTitleColor(kSilver); }

void TDialogSizeableForm::FormClose() {
    // The base stores the position and _SIZED first; the size added here is what FormCreate reads
    // back.
    TDialogForm::FormClose();
    m_context.settings.PutSettingInt(Key("_WIDTH"), width());
    m_context.settings.PutSettingInt(Key("_HEIGHT"), height());
}

void TDialogSizeableForm::HeaderLabelMouseUp() {
    TDialogForm::HeaderLabelMouseUp();
    AdjustBorder();
}

// Toggles between filling the work area from (0,0) and the WinFrame rectangle, then resets the
// padding.
void TDialogSizeableForm::F11Pressed() {
    const ScreenRect work = WorkArea();
    if (x() == 0 && y() == 0 && height() == work.height && width() == work.width)
        SetDefaultPosition();
    else
        SetFrame(0, 0, work.width, work.height);
    AdjustBorder();
}

void TDialogSizeableForm::MinimizeWindowImageClick() {
    // A normal window is minimised; a minimised, maximised or full-screen one is restored.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        showMinimized();
    else
        showNormal();
}

void TDialogSizeableForm::OpenPositionPicker() { ShowPositionPicker(*this, m_context); }

void TDialogSizeableForm::MaxWindowImageClick() {
    // With Shift held the window goes to the WinFrame rectangle; otherwise the position picker
    // runs and the window is marked as placed.
    if (ShiftHeld()) {
        SetDefaultPosition();
    } else {
        OpenPositionPicker();
        SetIsSized(1);
    }
    AdjustBorder();
}

void TDialogSizeableForm::DisableMessageLineClick() {
    // Stored in the settings, so the choice lasts beyond this window.
    m_context.settings.PutSettingBool("NotMessageWindows", true);
    ShowMessage("To enable message line again, go to setup in Messages.");
    m_messagePanel->hide();
}

bool TDialogSizeableForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease;
    if (!mouse) return TDialogForm::eventFilter(watched, event);
    auto* mouseEvent = static_cast<QMouseEvent*>(event);
    // Positions are in the coordinates of the watched widget.
    const QPoint at = mouseEvent->position().toPoint();
    const bool left = mouseEvent->button() == Qt::LeftButton;

    // The sizer moves with the corner, so each pointer position in its coordinates is offset from
    // the press point by the movement since the last resize. Example: press at (4,3), pointer at
    // (10,5), so the window grows by 6 and 2 and the sizer follows the corner.
    if (watched == m_sizer) {
        if (type == QEvent::MouseButtonPress && left) {
            m_sizeX = at.x();
            m_sizeY = at.y();
            m_sizeing = true;
        } else if (type == QEvent::MouseMove && m_sizeing) {
            resize(width() + at.x() - m_sizeX, height() + at.y() - m_sizeY);
            SetIsSized(1);
        } else if (type == QEvent::MouseButtonRelease && left) {
            m_sizeing = false;
            AdjustBorder();
        }
        return true;
    }
    // The edge grips resize along one axis each, the bottom vertically and the right edge
    // horizontally.
    if (watched == m_bottomPanel || watched == m_widthSizePanel) {
        if (type == QEvent::MouseButtonPress && left) {
            if (watched == m_bottomPanel) m_vertSizeing = true;
            if (watched == m_widthSizePanel) m_horSizeing = true;
        } else if (type == QEvent::MouseMove) {
            // The offsets are those the corner grip recorded last, as the package does.
            if (m_vertSizeing) {
                resize(width(), height() + at.y() - m_sizeY);
                SetIsSized(1);
            }
            if (m_horSizeing) {
                resize(width() + at.x() - m_sizeX, height());
                SetIsSized(1);
            }
        } else if (type == QEvent::MouseButtonRelease && left) {
            m_vertSizeing = m_horSizeing = false;
            AdjustBorder();
        }
        return true;
    }
    // A click is a left release still inside the widget, so sliding off before release cancels it.
    const bool click = type == QEvent::MouseButtonRelease && left &&
                       static_cast<QWidget*>(watched)->rect().contains(at);
    if (watched == m_minimizeWindowImage || watched == m_maxWindowImage ||
        watched == m_setupImage || watched == m_closeMessage) {
        if (click && watched == m_minimizeWindowImage) MinimizeWindowImageClick();
        if (click && watched == m_maxWindowImage) MaxWindowImageClick();
        if (click && watched == m_setupImage) SettingsClicked();
        if (click && watched == m_closeMessage) m_messagePanel->hide();
        // All their mouse events are consumed, so the pictures and the close mark do nothing else.
        return true;
    }
    return TDialogForm::eventFilter(watched, event);
}

}  // namespace tavlesrv
