/*
 * A borderless, always-on-top picker that sets the position and size of another window: choose a
 * monitor, a screen layout, a fixed size, a quarter turn, or a saved frame. TWindowFrameList draws
 * the tiles and owns the monitor and layout button groups. TSelectWindowForm wraps it with a side
 * panel of size buttons and runs it in its own event loop. ShowPositionPicker builds the picker,
 * hands it the target window through SetResizeForm before showing it, places it and waits until it
 * closes. The selected monitor and the shown-hook are process-wide state shared by every picker.
 */
#include "ui/frame/TSelectWindowForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <memory>
#include <utility>

#include "ui/frame/DialogPalette.h"
#include "ui/frame/TDialogForm.h"
#include "ui/frame/WindowLayout.h"

namespace tavlesrv {

namespace {

// Process-wide picker state, window thread only.
int g_selectedMonitor = 0;
// Run by ShowPositionPicker on each picker right after it is shown and before its loop starts; set
// through SetPositionPickerShownHook and empty until then.
std::function<void(TSelectWindowForm&)> g_shownHook;

// Tile geometry: tile n starts at kFirstTileTop + n * (kTileHeight + kTileGap), so tile 0 is at y
// 67 and tile 3 at y 373.
constexpr int kLeftColumnWidth = 170;
constexpr int kTopHeight = 57;
constexpr int kTileGap = 10;
constexpr int kTileHeight = 92;
constexpr int kLeftTileWidth = 150;
constexpr int kRightTileWidth = 157;
constexpr int kFirstTileTop = kTopHeight + kTileGap;
constexpr int kTileInset = 6;
constexpr int kRowHeight = 22;
// The panel of size buttons sits below the four left-column tiles, whose last one ends at y 465.
const QRect kPanel6Place(8, 515, 159, 204);
const QColor kTileColor(0xF3, 0xEC, 0xCF);  // cream
const QColor kTileEdgeColor(0xB8, 0xAE, 0x8A);
const QColor kInkColor(0x40, 0x40, 0x30);

// Pixel sizes keep the text the same height in pixels as the fixed tile geometry it sits in.
QFont PixelFont(int pixels, bool bold = false) {
    QFont font("Segoe UI");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QRect ToQRect(const ScreenRect& r) { return {r.left, r.top, r.width, r.height}; }

// The primary screen: the first monitor (the work area when none is known).
ScreenRect PrimaryScreen(const ScreenInfo& screens) {
    const std::vector<ScreenRect> monitors = screens.Monitors();
    return monitors.empty() ? screens.PrimaryWorkArea() : monitors.front();
}

// For example 1920 and 1080 give "1920x1080".
QString SizeText(int width, int height) { return QString("%1x%2").arg(width).arg(height); }

// Left, then top, then width, then height, as the dialog forms set their frame.
void SetFrame(QWidget& window, int left, int top, int width, int height) {
    window.move(left, top);
    window.resize(width, height);
}

// Tile buttons: flat, light, a pressed one darker; the monitor buttons alike.
const char* const kStyleSheet =
    "QPushButton { background: #FBF8EC; border: 1px solid #A09878; border-radius: 2px;"
    " color: #404030; padding: 0px; }"
    "QPushButton:hover { background: #E4EEF8; }"
    "QPushButton:checked { background: #9FB6CD; color: white; }"
    "QPushButton:disabled { background: #E6E2D6; color: #A8A498; border-color: #C8C2B0; }";

}  // namespace

int SelectedMonitor() { return g_selectedMonitor; }

void SetSelectedMonitor(int monitor) { g_selectedMonitor = monitor; }

// The docked layout ignores the monitor. Any other code needs a monitor index within Monitors(),
// or nothing happens. The layout is computed from the monitor bounds plus the primary screen's
// full and work-area heights. A layout that yields no frame leaves the window as it is.
void SetWindowLayout(QWidget& window, int code, bool keepTaskbar, int monitor,
                     const ScreenInfo& screens) {
    ScreenRect bounds;
    if (code != kDockedWindowLayout) {
        const std::vector<ScreenRect> monitors = screens.Monitors();
        if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return;
        bounds = monitors[static_cast<std::size_t>(monitor)];
    }
    const std::optional<ScreenRect> frame = WindowLayoutFrame(
        bounds, PrimaryScreen(screens).height, screens.PrimaryWorkArea().height, code, keepTaskbar);
    if (!frame) return;
    SetFrame(window, frame->left, frame->top, frame->width, frame->height);
}

// ---------------------------------------------------------------------------------------
// TWindowFrameList

TWindowFrameList::TWindowFrameList(const DialogContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    // Both groups are exclusive, so at most one monitor and one layout button stay checked.
    setObjectName("WindowFrameList1");
    m_monitorGroup = new QButtonGroup(this);
    m_monitorGroup->setObjectName("MonitorGroup");
    m_monitorGroup->setExclusive(true);
    m_layoutGroup = new QButtonGroup(this);
    m_layoutGroup->setObjectName("LayoutGroup");
    m_layoutGroup->setExclusive(true);
    // The two top strips: behind the monitor row, and behind close picture and check box.
    m_tiles.push_back(QRect(4, 3, kLeftColumnWidth - 8, kTopHeight - 6));
    // These two strips are the first entries of m_tiles, so paintEvent draws them behind the top
    // row.
    m_tiles.push_back(QRect(kLeftColumnWidth + 4, 3,
                            TSelectWindowForm::kWidth - kLeftColumnWidth - 8, kTopHeight - 6));
    BuildLeftColumn();
    BuildRightColumn();
    // A group passes a button's id, which for layout buttons is the layout code. The Kvernstad and
    // docked buttons get their own handlers, and every other id is a layout code.
    connect(m_layoutGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kKvernstadId)
            KvernstadClick();
        else if (id == kDockedWindowLayout)
            DokkvinduClick();
        else
            LayoutButtonClick(id);
    });
    connect(m_monitorGroup, &QButtonGroup::idClicked, this,
            [this](int number) { MonitorButtonClick(number); });
}

// The code is both the button's group id and its index in m_layoutButtons, so it must lie within
// that array. The Kvernstad button is added to the group directly for this reason.
QPushButton* TWindowFrameList::AddLayoutButton(int code, const QRect& place,
                                               const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString("Layout%1").arg(code));
    button->setGeometry(place);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    m_layoutGroup->addButton(button, code);
    m_layoutButtons[static_cast<std::size_t>(code)] = button;
    return button;
}

// The monitor buttons carry the 1-based ids 1, 2, … in the group, matching MonitorButtonClick, and
// sit 38 px apart from x 10.
void TWindowFrameList::BuildLeftColumn() {
    m_monitorLabel = new QLabel("Monitor no.", this);
    m_monitorLabel->setObjectName("MonitorLabel");
    m_monitorLabel->setGeometry(10, 6, 80, 18);
    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setObjectName("SizeLabel");
    m_sizeLabel->setGeometry(88, 6, 74, 18);
    m_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int i = 0; i < kMonitorButtons; ++i) {
        auto* button = new QPushButton(QString::number(i + 1), this);
        button->setObjectName(QString("MonitorButton%1").arg(i + 1));
        button->setGeometry(10 + i * 38, 28, 36, 22);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        m_monitorGroup->addButton(button, i + 1);
        m_monitorButtons[static_cast<std::size_t>(i)] = button;
    }

    // (170 - 150) / 2 = 10: the left tiles are centred in their column.
    const int x = (kLeftColumnWidth - kLeftTileWidth) / 2;
    // Records the whole tile for painting and returns it inset by 6 px on every side for its
    // button. For example, tile(1) is (10, 169, 150, 92) and yields (16, 175, 138, 80).
    const auto tile = [&](int index) {
        const QRect place(x, kFirstTileTop + index * (kTileHeight + kTileGap), kLeftTileWidth,
                          kTileHeight);
        m_tiles.push_back(place);
        return place.adjusted(kTileInset, kTileInset, -kTileInset, -kTileInset);
    };
    AddLayoutButton(0, tile(0), "Full Screen");
    m_kvernstad = new QPushButton("Kvernstad", this);
    m_kvernstad->setObjectName("KvernstadButton");
    m_kvernstad->setGeometry(tile(1));
    m_kvernstad->setCheckable(true);
    m_kvernstad->setFocusPolicy(Qt::NoFocus);
    m_kvernstad->setCursor(Qt::PointingHandCursor);
    m_layoutGroup->addButton(m_kvernstad, kKvernstadId);
    // The centred three-quarter window, drawn as what it does.
    const QRect inner = tile(2);
    const ScreenRect centred =
        *WindowLayoutFrame({inner.x(), inner.y(), inner.width(), inner.height()}, 0, 0, 5, false);
    AddLayoutButton(5, ToQRect(centred), QString());
    AddLayoutButton(kDockedWindowLayout, tile(3), "Dokkvindu");
}

void TWindowFrameList::BuildRightColumn() {
    const int columnLeft = kLeftColumnWidth;
    constexpr int kCloseSize = 30;
    // The close picture only reacts through the event filter installed below.
    m_closeImage = new QLabel(this);
    m_closeImage->setObjectName("CloseImage");
    m_closeImage->setGeometry(TSelectWindowForm::kWidth - 8 - kCloseSize, 5, kCloseSize,
                              kCloseSize);
    m_closeImage->setAlignment(Qt::AlignCenter);
    m_closeImage->setPixmap(TDialogForm::CloseGlyph(kInkColor, kCloseSize));
    m_closeImage->setCursor(Qt::PointingHandCursor);
    m_closeImage->installEventFilter(this);
    m_showTaskbar = new QCheckBox("Show taskbar", this);
    m_showTaskbar->setObjectName("ShowTaskbar");
    m_showTaskbar->setGeometry(columnLeft + 12, 30, 120, 22);
    // Starts checked on every new picker, so monitor frames leave room for the taskbar unless the
    // user unticks it.
    m_showTaskbar->setChecked(true);
    m_showTaskbar->setFocusPolicy(Qt::NoFocus);

    // Each tile shows a small screen divided like the layouts its buttons stand for: the
    // buttons are the layouts themselves, computed on the tile's inside.
    const std::vector<std::vector<int>> tiles = {{3, 4},      {1, 2},
                                                 {6, 7, 8},   {12, 13, 14, 15},
                                                 {9, 10, 11}, {16, 17, 18, 19, 20, 21, 22, 23, 24}};
    // Right-column tiles are centred in the space between the left column and the form's right
    // edge.
    const int x = columnLeft + (TSelectWindowForm::kWidth - columnLeft - kRightTileWidth) / 2;
    for (std::size_t index = 0; index < tiles.size(); ++index) {
        const QRect place(x, kFirstTileTop + static_cast<int>(index) * (kTileHeight + kTileGap),
                          kRightTileWidth, kTileHeight);
        m_tiles.push_back(place);
        const QRect inner = place.adjusted(kTileInset, kTileInset, -kTileInset, -kTileInset);
        const ScreenRect screen{inner.x(), inner.y(), inner.width(), inner.height()};
        for (const int code : tiles[index]) {
            // Dereferenced without a check: each code listed above must yield a frame for a
            // tile-sized screen.
            const ScreenRect part = *WindowLayoutFrame(screen, 0, 0, code, false);
            // One pixel of tile between neighbouring parts.
            AddLayoutButton(code, ToQRect(part).adjusted(1, 1, -1, -1), QString());
        }
    }
}

bool TWindowFrameList::ShowTaskbar() const { return m_showTaskbar->isChecked(); }

// Null for a code outside the array, so callers can probe any code.
QPushButton* TWindowFrameList::LayoutButton(int code) const {
    if (code < 0 || code >= static_cast<int>(m_layoutButtons.size())) return nullptr;
    return m_layoutButtons[static_cast<std::size_t>(code)];
}

// Takes the 1-based number shown on the button, not a monitor index.
QPushButton* TWindowFrameList::MonitorButton(int number) const {
    if (number < 1 || number > kMonitorButtons) return nullptr;
    return m_monitorButtons[static_cast<std::size_t>(number - 1)];
}

// The primary screen's full height minus its work-area height. For example, 1080 and 1040 give a
// 40 px taskbar.
int TWindowFrameList::TaskbarHeight() const {
    return PrimaryScreen(m_context.screens).height - m_context.screens.PrimaryWorkArea().height;
}

// Takes a 0-based monitor index. A value outside the buttons unchecks them all.
void TWindowFrameList::PressMonitorButton(int monitor) {
    if (monitor >= 0 && monitor < kMonitorButtons) {
        m_monitorButtons[static_cast<std::size_t>(monitor)]->setChecked(true);
        return;
    }
    // A fifth monitor or beyond has no button: none is pressed.
    m_monitorGroup->setExclusive(false);
    for (QPushButton* button : m_monitorButtons) button->setChecked(false);
    m_monitorGroup->setExclusive(true);
}

// Needs SetFormPos first, since the selected monitor is the one nearest the picker's stored
// position.
void TWindowFrameList::Refresh() {
    const ScreenRect screen = PrimaryScreen(m_context.screens);
    m_sizeLabel->setText(SizeText(screen.width, screen.height));
    m_showTaskbar->setText("Show taskbar");
    m_layoutButtons[0]->setText("Full Screen");
    m_monitorLabel->setText("Monitor no.");
    const std::vector<ScreenRect> monitors = m_context.screens.Monitors();
    const int count = static_cast<int>(monitors.size());
    // Button n is enabled only when at least n monitors exist. With two monitors, buttons 3 and 4
    // are greyed out. Button 1 is never disabled here.
    for (int number = 2; number <= kMonitorButtons; ++number)
        MonitorButton(number)->setEnabled(count > number - 1);
    SetSelectedMonitor(NearestMonitor(monitors, m_formPos.x(), m_formPos.y()));
    PressMonitorButton(SelectedMonitor());
}

void TWindowFrameList::LayoutButtonClick(int code) {
    // The monitor is taken again from the picker's stored position, so it replaces one picked
    // earlier with a monitor button.
    SetSelectedMonitor(NearestMonitor(m_context.screens.Monitors(), m_formPos.x(), m_formPos.y()));
    if (m_resizeForm)
        SetWindowLayout(*m_resizeForm, code, ShowTaskbar(), SelectedMonitor(), m_context.screens);
    // The picker closes after any ordinary layout, with or without a target window.
    emit CloseRequested();
}

void TWindowFrameList::DokkvinduClick() {
    // Layout 25 needs no monitor; the picker stays open.
    if (m_resizeForm)
        SetWindowLayout(*m_resizeForm, kDockedWindowLayout, ShowTaskbar(), SelectedMonitor(),
                        m_context.screens);
}

// Reads the frame that SaveAsDefaultClick stores under the same four keys.
void TWindowFrameList::KvernstadClick() {
    const SettingsStore& settings = m_context.settings;
    if (m_resizeForm) {
        const int top = settings.GetSettingInt("WinFrameTop");
        const int left = settings.GetSettingInt("WinFrameLeft");
        const int height = settings.GetSettingInt("WinFrameHeight");
        const int width = settings.GetSettingInt("WinFrameWidth");
        SetFrame(*m_resizeForm, left, top, width, height);
    }
    emit CloseRequested();
}

void TWindowFrameList::MonitorButtonClick(int number) {
    // Button "4" acts like "1" to "3"; it is enabled only with four monitors or more.
    const std::vector<ScreenRect> monitors = m_context.screens.Monitors();
    // Buttons are numbered from 1 and monitors from 0. A button past the monitor count does
    // nothing.
    const int monitor = number - 1;
    if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return;
    SetSelectedMonitor(monitor);
    PressMonitorButton(monitor);
    const ScreenRect bounds = monitors[static_cast<std::size_t>(monitor)];
    m_sizeLabel->setText(SizeText(bounds.width, bounds.height));
    if (!m_resizeForm) return;
    // The target first covers the whole monitor. With the taskbar shown, it then loses the primary
    // screen's taskbar height. For example, a 1920x1080 monitor with a 40 px taskbar gives
    // 1920x1040.
    SetFrame(*m_resizeForm, bounds.left, bounds.top, bounds.width, bounds.height);
    if (ShowTaskbar()) m_resizeForm->resize(bounds.width, bounds.height - TaskbarHeight());
}

void TWindowFrameList::CloseImageClick() { emit CloseRequested(); }

void TWindowFrameList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kTileEdgeColor, 1));
    painter.setBrush(kTileColor);
    for (const QRect& tile : m_tiles)
        painter.drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void TWindowFrameList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // While the picker is built no FormPos exists yet; the show refreshes.
    if (isVisible()) Refresh();
}

bool TWindowFrameList::eventFilter(QObject* watched, QEvent* event) {
    // Every mouse release on the close picture is consumed. Only a left-button release inside its
    // bounds closes the picker, so dragging off it before letting go cancels.
    if (watched == m_closeImage && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_closeImage->rect().contains(mouse->position().toPoint()))
            CloseImageClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// TSelectWindowForm

TSelectWindowForm::TSelectWindowForm(const DialogContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_context(context) {
    setObjectName("SelectWindowForm");
    setWindowTitle(QString::fromUtf8("Vel posisjon på skjerm"));
    // The blue of the design is see-through: only what is painted shows.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFont(PixelFont(12));
    setStyleSheet(kStyleSheet);
    setFixedSize(kWidth, kHeight);

    m_windowFrameList1 = new TWindowFrameList(m_context, this);
    // The frame list covers the whole form and turns its close requests into closing the picker.
    m_windowFrameList1->setGeometry(0, 0, kWidth, kHeight);
    connect(m_windowFrameList1, &TWindowFrameList::CloseRequested, this, [this] { close(); });

    m_panel6 = new QWidget(this);
    m_panel6->setObjectName("Panel6");
    m_panel6->setGeometry(kPanel6Place);
    // The panel paints its palette colour itself, set from DialogPalette on each show.
    m_panel6->setAutoFillBackground(true);
    const QSize sizes[] = {{1024, 768}, {1366, 768}, {1600, 900}, {1920, 1080}};
    // Rows are 26 px apart: size buttons at y 8, 34, 60 and 86, then Rotate at 112. "Save as
    // default" is at 146, 30 px high, inside the panel's 204.
    constexpr int kRowStep = kRowHeight + 4;
    const int buttonWidth = kPanel6Place.width() - 16;
    for (int i = 0; i < 4; ++i) {
        const QSize size = sizes[i];
        const QString caption = SizeText(size.width(), size.height());
        QPushButton* button = AddPanelButton(qPrintable("Size" + caption), caption,
                                             QRect(8, 8 + i * kRowStep, buttonWidth, kRowHeight));
        connect(button, &QPushButton::clicked, this,
                [this, size] { SizeButtonClick(size.width(), size.height()); });
        m_sizeButtons[static_cast<std::size_t>(i)] = button;
    }
    m_rotate = AddPanelButton("RotateButton", QString::fromUtf8("Rotate 90°"),
                              QRect(8, 8 + 4 * kRowStep, buttonWidth, kRowHeight));
    connect(m_rotate, &QPushButton::clicked, this, [this] { RotateClick(); });
    m_saveDefault = AddPanelButton("SaveDefaultButton", "Save as default",
                                   QRect(8, 8 + 5 * kRowStep + 8, buttonWidth, 30));
    m_saveDefault->setFont(PixelFont(12, true));
    connect(m_saveDefault, &QPushButton::clicked, this, [this] { SaveAsDefaultClick(); });
}

TSelectWindowForm::~TSelectWindowForm() {
    // Ends a running ShowModal loop if the picker is deleted while open, so the caller returns.
    if (m_loop) m_loop->quit();
}

QPushButton* TSelectWindowForm::AddPanelButton(const char* name, const QString& caption,
                                               const QRect& place) {
    auto* button = new QPushButton(caption, m_panel6);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* TSelectWindowForm::SizeButton(int index) const {
    if (index < 0 || index >= static_cast<int>(m_sizeButtons.size())) return nullptr;
    return m_sizeButtons[static_cast<std::size_t>(index)];
}

void TSelectWindowForm::SizeButtonClick(int width, int height) {
    // The target moves to the origin with the chosen size.
    if (QWidget* target = m_windowFrameList1->ResizeForm()) SetFrame(*target, 0, 0, width, height);
    close();
}

void TSelectWindowForm::RotateClick() {
    // Swaps width and height in place, keeping the window's position.
    if (QWidget* target = m_windowFrameList1->ResizeForm())
        target->resize(target->height(), target->width());
    close();
}

void TSelectWindowForm::SaveAsDefaultClick() {
    if (QWidget* target = m_windowFrameList1->ResizeForm()) {
        SettingsStore& settings = m_context.settings;
        // Stores the target's current frame under the keys KvernstadClick reads back.
        settings.PutSettingInt("WinFrameLeft", target->x());
        settings.PutSettingInt("WinFrameHeight", target->height());
        settings.PutSettingInt("WinFrameTop", target->y());
        settings.PutSettingInt("WinFrameWidth", target->width());
    }
    close();
}

void TSelectWindowForm::FormShow() {
    QPalette palette = m_panel6->palette();
    palette.setColor(QPalette::Window, DialogPalette::Current().PickerPanelColor);
    m_panel6->setPalette(palette);
    // The position is stored before Refresh because Refresh picks the selected monitor from it.
    m_windowFrameList1->SetFormPos(pos());
    m_windowFrameList1->Refresh();
    m_saveDefault->setText("Save as default");
    m_rotate->setText(QString::fromUtf8("Rotate 90°"));
}

void TSelectWindowForm::showEvent(QShowEvent* event) {
    // Only shows caused by the program refresh the picker; a window-system re-show leaves it as it
    // was.
    if (!event->spontaneous()) FormShow();
    QWidget::showEvent(event);
}

void TSelectWindowForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Every hide, including close, ends the modal loop.
    if (m_loop) m_loop->quit();
}

void TSelectWindowForm::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The pointer went off the picker (a hidden picker gets one too: nothing to close).
    if (isVisible()) close();
}

void TSelectWindowForm::ShowModal(const std::function<void(TSelectWindowForm&)>& afterShow) {
    // A call while a loop is already running returns at once.
    if (m_loop) return;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_loop = &loop;
    const QPointer<TSelectWindowForm> self(this);
    show();
    activateWindow();
    if (afterShow) afterShow(*this);
    // The hook may close or delete the picker. Entering the loop then would leave nothing to quit
    // it, so it runs only while the picker still exists and is visible.
    if (self && isVisible()) loop.exec(QEventLoop::DialogExec);
}

void ShowPositionPicker(QWidget& target, const DialogContext& context) {
    auto picker = std::make_unique<TSelectWindowForm>(context);
    const QPointer<TSelectWindowForm> guard(picker.get());
    picker->WindowFrameList1()->SetResizeForm(&target);
    // The picker's right edge lines up with the target's right edge. Its top follows the target's
    // top unless the picker would pass the bottom of the primary screen. For example, a 300 px
    // picker under a target at y 900 on a 1080 px screen is moved up to 780.
    const int left = target.x() + target.width() - picker->width();
    int top = target.y();
    const int screenHeight = PrimaryScreen(context.screens).height;
    if (target.y() + picker->height() > screenHeight) top = screenHeight - picker->height();
    picker->move(left, top);
    picker->ShowModal(g_shownHook);
    // Something else may have deleted the picker while it was open.
    if (!guard) (void)picker.release();
}

void SetPositionPickerShownHook(std::function<void(TSelectWindowForm&)> hook) {
    // Applies to every picker shown afterwards, until it is replaced.
    g_shownHook = std::move(hook);
}

}  // namespace tavlesrv
