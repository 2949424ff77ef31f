#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "base/ScreenInfo.h"
#include "ui/frame/DialogContext.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QEventLoop;
class QLabel;
class QPushButton;

namespace tavlesrv {

// The monitor the picker's layouts apply to: an index into ScreenInfo::Monitors(), 0 for
// the first monitor (the one of button "1"). Process-wide, window thread only; set again
// every time a picker is shown.
int SelectedMonitor();
void SetSelectedMonitor(int monitor);

// Places window by layout code (ui/WindowLayout.h has the table) on the monitor
// with that index in screens.Monitors(): left, then top, then width, then height. With
// keepTaskbar the height leaves the primary screen's task bar free. Code 25 needs no
// monitor. An unknown code, or a monitor that does not exist, leaves the window unchanged.
void SetWindowLayout(QWidget& window, int code, bool keepTaskbar, int monitor,
                     const ScreenInfo& screens);

// The panel group of the picker: the monitor row, the layout tiles, the close picture and
// "Show taskbar", with the window being placed (ResizeForm) and where the picker stands.
class TWindowFrameList : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMonitorButtons = 4;
    static constexpr int kKvernstadId = 100;  // group id of the "Kvernstad" tile button

    TWindowFrameList(const DialogContext& context, QWidget* parent);

    // The target; null once it is gone.
    QWidget* ResizeForm() const { return m_resizeForm; }
    void SetResizeForm(QWidget* target) { m_resizeForm = target; }
    QPoint FormPos() const { return m_formPos; }
    void SetFormPos(const QPoint& pos) { m_formPos = pos; }

    // Size label, captions, monitor buttons enabled by the monitor count, SelectedMonitor
    // from FormPos and its button pressed.
    void Refresh();

    // The button actions (what a click runs).
    void LayoutButtonClick(int code);  // 0..24
    void DokkvinduClick();
    void KvernstadClick();
    void MonitorButtonClick(int number);  // 1..4
    void CloseImageClick();

    bool ShowTaskbar() const;
    QLabel* SizeLabel() const { return m_sizeLabel; }
    QCheckBox* ShowTaskbarBox() const { return m_showTaskbar; }
    // The layout button of a code 0..25 (25: "Dokkvindu").
    QPushButton* LayoutButton(int code) const;
    QPushButton* KvernstadButton() const { return m_kvernstad; }
    QPushButton* MonitorButton(int number) const;  // 1..4
    QButtonGroup* LayoutGroup() const { return m_layoutGroup; }
    QButtonGroup* MonitorGroup() const { return m_monitorGroup; }
    // The cream tiles in the group's coordinates: the two top strips first, then the left
    // column's four tiles, then the right column's six.
    const std::vector<QRect>& Tiles() const { return m_tiles; }

signals:
    // A button asked the picker to close.
    void CloseRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLeftColumn();
    void BuildRightColumn();
    QPushButton* AddLayoutButton(int code, const QRect& place, const QString& caption);
    void PressMonitorButton(int monitor);
    int TaskbarHeight() const;

    DialogContext m_context;
    QPointer<QWidget> m_resizeForm;
    QPoint m_formPos;
    std::vector<QRect> m_tiles;

    QLabel* m_monitorLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    std::array<QPushButton*, kMonitorButtons> m_monitorButtons{};
    QButtonGroup* m_monitorGroup = nullptr;
    QButtonGroup* m_layoutGroup = nullptr;
    std::array<QPushButton*, 26> m_layoutButtons{};
    QPushButton* m_kvernstad = nullptr;
    QLabel* m_closeImage = nullptr;
    QCheckBox* m_showTaskbar = nullptr;
};

// The screen position picker (component name "SelectWindowForm"): a frameless window that
// stays on top, 347 x 731, of which only the tiles, buttons and panels are seen; a column of
// small screens whose buttons place the target window. Lives for one opening.
class TSelectWindowForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 347;
    static constexpr int kHeight = 731;

    explicit TSelectWindowForm(const DialogContext& context, QWidget* parent = nullptr);
    ~TSelectWindowForm() override;

    TWindowFrameList* WindowFrameList1() const { return m_windowFrameList1; }
    QWidget* Panel6() const { return m_panel6; }
    QPushButton* SizeButton(int index) const;  // 0..3: 1024x768, 1366x768, 1600x900, 1920x1080
    QPushButton* RotateButton() const { return m_rotate; }
    QPushButton* SaveDefaultButton() const { return m_saveDefault; }

    // Panel6's actions.
    void SizeButtonClick(int width, int height);
    void RotateClick();
    void SaveAsDefaultClick();

    // Shows the picker application-modal and returns when it is closed or hidden.
    // afterShow runs once the picker is shown, before the wait; a picker it closes does not
    // wait at all.
    void ShowModal(const std::function<void(TSelectWindowForm&)>& afterShow = {});

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FormShow();
    QPushButton* AddPanelButton(const char* name, const QString& caption, const QRect& place);

    DialogContext m_context;
    TWindowFrameList* m_windowFrameList1 = nullptr;
    QWidget* m_panel6 = nullptr;
    std::array<QPushButton*, 4> m_sizeButtons{};
    QPushButton* m_rotate = nullptr;
    QPushButton* m_saveDefault = nullptr;
    QPointer<QEventLoop> m_loop;
};

// Opens the picker for target (right edges aligned, at the target's top, moved up when it
// would pass the primary screen's bottom), modally, and returns when it has closed; the
// picker is destroyed then.
void ShowPositionPicker(QWidget& target, const DialogContext& context);

// For tests and tools: runs on every picker ShowPositionPicker opens, right after it is
// shown and before the modal wait (see TSelectWindowForm::ShowModal). Empty: none.
void SetPositionPickerShownHook(std::function<void(TSelectWindowForm&)> hook);

}  // namespace tavlesrv
