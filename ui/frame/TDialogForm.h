#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "base/ScreenInfo.h"
#include "ui/frame/DialogContext.h"

class QBoxLayout;
class QEventLoop;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace tavlesrv {

// Base of every dialog window: a frameless window drawn as a light body inside a thin dark
// frame, with its own header (close picture, title) that moves the window when dragged.
// The position is remembered in the current settings section under <name>_LEFT, _TOP,
// _SIZED and _MONITOR and restored on creation; F11 centres the window.
class TDialogForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 603;
    static constexpr int kDesignHeight = 324;
    static constexpr int kHeaderHeight = 55;
    static constexpr int kSnapDistance = 10;

    // name is the component name: the object name and the prefix of the settings keys.
    TDialogForm(const QString& name, const DialogContext& context, QWidget* parent = nullptr);
    ~TDialogForm() override;

    // Centres the window on the primary work area and marks it as not placed by the user.
    void CenterWindow();
    // Applies the dialog palette.
    virtual void LoadDefaultColors();

    int IsSized() const { return m_isSized; }
    QString HeaderText() const;
    void SetHeaderText(const QString& text);

    QWidget* FirstPanel() const { return m_firstPanel; }
    QWidget* Headerpanel() const { return m_headerPanel; }
    QLabel* HeaderLabel() const { return m_headerLabel; }
    QLabel* CloseImage() const { return m_closeImage; }
    QLabel* WhiteMenuImage() const { return m_whiteMenuImage; }
    QProgressBar* Bar() const { return m_bar; }
    // The free part of the body between header and bottom bar; derived windows give it a
    // layout and their controls.
    QWidget* ClientArea() const { return m_clientArea; }

    // The pictures, drawn here so that no image files are needed.
    static QPixmap CloseGlyph(const QColor& stroke, int size);
    static QPixmap MenuGlyph(const QColor& stroke, int size);

protected:
    // For derived windows with another design size: the base restore and centring need
    // the window's real size.
    TDialogForm(const QString& name, const DialogContext& context, const QSize& designSize,
                QWidget* parent);

    // The base handlers; an override calls the base first.
    virtual void FormActivate();
    virtual void FormDeactivate() {}
    virtual void FormClose();
    virtual void HeaderLabelMouseUp();
    virtual void F11Pressed();
    virtual void CloseImageClick();
    virtual void WhiteMenuImageClick();

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Both modifier keys held at this moment: the restore is skipped.
    bool CtrlAndShiftHeld() const;
    bool ShiftHeld() const;
    void ShowMessage(const QString& text);
    // A message box centred on the screen, not over this window (which may be hidden, as
    // the print and download windows are while they report).
    void ShowCentredMessage(const QString& text);
    void ShowError(const QString& text);
    static void SetBackground(QWidget* widget, const QColor& color);
    // The settings key of this window for a suffix such as "_LEFT".
    std::string Key(const char* suffix) const;
    // The monitor the window is on (largest overlap, else nearest) and its number.
    int MonitorNumber() const;
    ScreenRect CurrentMonitor() const;
    ScreenRect WorkArea() const;
    // The frame padding: DialogPadding or 0.
    void SetPadding(int padding);
    int Padding() const;
    void SetIsSized(int value) { m_isSized = value; }

    // Shows the window application-modal and waits until it is hidden (closed, or hidden by
    // the program); minimising it does not end the wait. False at once when a wait is running
    // already, and false when the window was deleted during the wait.
    bool RunModal();
    bool ModalRunning() const { return !m_modalLoop.isNull(); }
    // An override calls the base first.
    void hideEvent(QHideEvent* event) override;

    DialogContext m_context;
    QVBoxLayout* m_frameLayout = nullptr;   // the padding around FirstPanel
    QVBoxLayout* m_bodyLayout = nullptr;    // FirstPanel: header, middle row, ...
    QHBoxLayout* m_headerLayout = nullptr;  // Headerpanel
    QHBoxLayout* m_middleLayout = nullptr;  // client column and whatever sits beside it

private:
    void BuildLayout();
    void FormCreate();
    void HeaderLabelMouseDown(const QPoint& position);
    void HeaderLabelMouseMove(const QPoint& position);
    QPoint Snapped(QPoint topLeft) const;

    QWidget* m_firstPanel = nullptr;
    QWidget* m_headerPanel = nullptr;
    QLabel* m_whiteMenuImage = nullptr;
    QLabel* m_closeImage = nullptr;
    QLabel* m_headerLabel = nullptr;
    QWidget* m_clientArea = nullptr;
    QWidget* m_barPanel = nullptr;
    QProgressBar* m_bar = nullptr;

    int m_startX = 0;
    int m_startY = 0;
    bool m_drag = false;
    int m_isSized = 0;
    QString m_lastHeader;
    QPointer<QEventLoop> m_modalLoop;
};

}  // namespace tavlesrv
