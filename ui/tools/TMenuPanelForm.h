#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/frame/DialogContext.h"

class QEventLoop;
class QLabel;
class QLineEdit;

namespace tavlesrv {

// The shared command menu: a tall panel over the left side of the calling window with one
// row per command the caller names by code, in the menu's own fixed order. Created once
// and reused; each ShowMenuPanel rebuilds which rows show and where.
class TMenuPanelForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 330;
    static constexpr int kRowWidth = 310;
    static constexpr int kStripWidth = 15;
    static constexpr int kBarHeight = 55;
    static constexpr int kBottomHeight = 48;

    // What the menu opens itself (the print and mail setup windows); null: nothing.
    struct Hooks {
        std::function<void()> printSetup;
        std::function<void()> mailSetup;
    };

    TMenuPanelForm(const DialogContext& context, Hooks hooks = {}, QWidget* parent = nullptr);
    ~TMenuPanelForm() override;

    // Shows the menu over owner, waits modally and returns the chosen result (0: closed
    // without a choice). x and y are not used: the menu places itself on the owner.
    int ShowMenuPanel(int x, int y, const QString& title, const QString& codes, QWidget* owner);

    // Ends the wait with that result, as a click on a row does.
    void Choose(int result);

    // The visible rows' captions from the top down (the title bar not counted).
    QStringList VisibleCaptions() const;
    // The row widget of a caption, for geometry and clicks; null when there is none.
    QWidget* RowOf(const QString& caption) const;
    QWidget* BackPanel() const { return m_backPanel; }
    QWidget* Bottompanel() const { return m_bottomPanel; }
    QLineEdit* FindEdit() const { return m_findEdit; }
    QLabel* CaptionLabel() const { return m_captionLabel; }
    QWidget* Strip() const { return m_strip; }

    // The codes, captions and results of the 74 command rows in the menu's order.
    struct CommandRow {
        const char* code;
        const char* caption;
        int result;
    };
    static const std::vector<CommandRow>& CommandRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Row {
        QString code;
        QWidget* panel;
    };

    QWidget* AddRow(const QString& caption, int result, const QString& hint = QString());
    QLabel* Clickable(QLabel* label, int result);
    void Place(QWidget* row, int& top, int left, int height);
    // A design size in pixels on this screen (WinPPI).
    int Scaled(int designPixels) const;
    void ScaleContents();

    DialogContext m_context;
    Hooks m_hooks;
    QWidget* m_backPanel = nullptr;
    QLabel* m_captionLabel = nullptr;
    QLabel* m_menuPicture = nullptr;
    QWidget* m_closePanel = nullptr;
    QLabel* m_closeLabel = nullptr;
    QWidget* m_searchPanel = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QWidget* m_postPanel = nullptr;
    QWidget* m_bottomPanel = nullptr;
    QLabel* m_settingsPicture = nullptr;
    QWidget* m_strip = nullptr;
    std::vector<Row> m_rows;  // the command rows in the menu's order
    double m_scale = 1.0;  // 96 / WinPPI when WinPPI is above 70
    int m_result = 0;
    bool m_mailSetup = false;
    QPointer<QEventLoop> m_loop;
};

}  // namespace tavlesrv
