#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class QPushButton;

namespace tavlesrv {

// A Norwegian on-screen keyboard for touch screens without one of their own: letter rows with
// Æ Ø Å, digits, the common signs, Shift, Backspace, Tab, Enter and Space. Its keys take no
// focus, so they type into the text area that had it last: characters as an input method's
// text, the others as key presses, which every kind of text area takes.
class TOnScreenKeyboard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 317;

    explicit TOnScreenKeyboard(QWidget* parent = nullptr);

    // The text area the keys type into when none of the watched ones has had the focus.
    void SetTarget(QWidget* target);
    // Text areas whose focus makes them the target.
    void Watch(QWidget* memo);

    // A key as a click on it would: its text ("Shift", "Backspace", "Enter", "Tab", "Space"
    // or the character shown).
    void Press(const QString& key);
    QPushButton* Key(const QString& key) const;
    bool Shifted() const { return m_shifted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Type(const QString& text);
    void PressKey(Qt::Key key);
    void ShowShift();

    QPointer<QWidget> m_target;
    std::vector<QWidget*> m_watched;
    std::vector<QPushButton*> m_letterKeys;
    bool m_shifted = false;
};

}  // namespace tavlesrv
