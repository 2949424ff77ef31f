#pragma once

#include "ui/frame/TDialogForm.h"

class QCheckBox;
class QTimer;

namespace tavlesrv {

// A dialog form the user can size: dark header with minimise, maximise and settings
// pictures, sizing strips along the bottom and right edges with a corner grip, F11 to fill
// the work area, the package's default frame (WinFrameLeft/Top/Width/Height) and the
// remembered size under <name>_WIDTH and <name>_HEIGHT.
class TDialogSizeableForm : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 722;
    static constexpr int kDesignHeight = 443;

    TDialogSizeableForm(const QString& name, const DialogContext& context,
                        QWidget* parent = nullptr);

    // Places the window on the default frame and marks it as not placed by the user.
    void SetDefaultPosition();
    bool IsDefaultPosition() const;
    // Covers the whole monitor the window is on, task bar included.
    void SetFullScreen();
    // No frame while the window fills the primary work area (or screen) from 0,0.
    void AdjustBorder();
    void LoadDefaultColors() override;

    QWidget* TopRightPanel() const { return m_topRightPanel; }
    QLabel* MinimizeWindowImage() const { return m_minimizeWindowImage; }
    QLabel* MaxWindowImage() const { return m_maxWindowImage; }
    QLabel* SetupImage() const { return m_setupImage; }
    QWidget* MessagePanel() const { return m_messagePanel; }
    QCheckBox* DNSH() const { return m_dnsh; }
    QLabel* MessageLabel() const { return m_messageLabel; }
    QWidget* WidthSizePanel() const { return m_widthSizePanel; }
    QWidget* BottomPanel() const { return m_bottomPanel; }
    QWidget* Sizer() const { return m_sizer; }

protected:
    TDialogSizeableForm(const QString& name, const DialogContext& context, const QSize& designSize,
                        QWidget* parent);

    // The maximise picture without Shift: the screen position picker for this window
    // (ShowPositionPicker); returns when the picker has closed.
    virtual void OpenPositionPicker();
    // The settings picture; derived windows open their settings dialog.
    virtual void SettingsClicked() {}
    virtual void MinimizeWindowImageClick();
    virtual void MaxWindowImageClick();

    void FormActivate() override;
    void FormDeactivate() override;
    void FormClose() override;
    void HeaderLabelMouseUp() override;
    void F11Pressed() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // For derived windows of the package that use the message line; nothing here reads them.
    int m_lastHeight = 0;
    int m_messageID = 0;
    int m_followID = 0;

private:
    void BuildSizeableLayout();
    void FormCreate();
    void FormShow();
    void SetFrame(int left, int top, int width, int height);
    void SetTitleColor(const QColor& color);
    void DisableMessageLineClick();
    QLabel* AddPicture(const char* name, const QPixmap& picture, const QRect& place,
                       const QString& hint);

    QWidget* m_topRightPanel = nullptr;
    QLabel* m_minimizeWindowImage = nullptr;
    QLabel* m_maxWindowImage = nullptr;
    QLabel* m_setupImage = nullptr;
    QLabel* m_qLabel = nullptr;
    QWidget* m_messagePanel = nullptr;
    QCheckBox* m_dnsh = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_closeMessage = nullptr;
    QTimer* m_messageTimer = nullptr;
    QWidget* m_widthSizePanel = nullptr;
    QWidget* m_bottomPanel = nullptr;
    QWidget* m_sizer = nullptr;

    int m_sizeX = 0;
    int m_sizeY = 0;
    bool m_sizeing = false;
    bool m_vertSizeing = false;
    bool m_horSizeing = false;
};

}  // namespace tavlesrv
