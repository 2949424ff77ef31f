#pragma once

#include <QString>

#include "ui/frame/TDialogForm.h"

class QComboBox;
class QPushButton;

namespace tavlesrv {

// The single-line input window: the prompt in the header, an editable combo box offering
// the earlier answers (settings keys InputStr0..InputStr20) and an "O&k" button. Created
// once (component name "InputForm") and reused for every prompt.
class TInputForm : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 600;
    static constexpr int kDesignHeight = 100;
    static constexpr int kNarrowWidth = 300;
    static constexpr const char* kHistoryPrefix = "InputStr";

    // The program's window list owns one (DialogContext::inputForm), made hidden at start.
    explicit TInputForm(const DialogContext& context, QWidget* parent = nullptr);
    ~TInputForm() override;

    // Sets width, header, entry text (all selected) and text colour for one prompt.
    void Prepare(const QString& prompt, const QString& text, bool hidden);
    // Shows the window modally; true when it was closed with the OK result.
    bool ShowModal();
    bool IsHidden() const { return m_hidden; }
    QString EntryText() const;

    QComboBox* Edit1() const { return m_edit1; }
    QPushButton* BitBtn1() const { return m_bitBtn1; }

    void BitBtn1Click();

protected:
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void LoadHistoryList();
    // The window's own keys, seen before its controls; true when used.
    bool FormKeyDown(QKeyEvent* event);

    QWidget* m_panel1 = nullptr;
    QComboBox* m_edit1 = nullptr;
    QPushButton* m_bitBtn1 = nullptr;
    bool m_hidden = false;
    bool m_accepted = false;
};

}  // namespace tavlesrv
