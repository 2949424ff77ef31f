/*
 * Builds rows of buttons from the layout strings and turns each click into input for the current
 * target widget. Press applies a one-shot Shift through ShiftedSign. Type delivers characters as
 * input-method commits, while PressKey sends Backspace, Enter and Tab as key press and release
 * pairs. The target is set directly or follows FocusIn on widgets registered with Watch. ShowShift
 * keeps the Shift button and the letter captions in step with m_shifted.
 */
#include "ui/tools/TOnScreenKeyboard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlesrv {

namespace {

// The Norwegian layout's rows as printed on the keys without Shift.
const char* const kRows[] = {
    "| 1 2 3 4 5 6 7 8 9 0 + \\",
    "q w e r t y u i o p å ¨",
    "a s d f g h j k l ø æ '",
    "< z x c v b n m , . -",
};

// The same keys with Shift, where they are not just the capital letter.
QString ShiftedSign(const QString& key) {
    // The two strings pair up by position: the sign at index i of plain becomes the one at index i
    // of shifted, so "1" at index 1 gives "!". A key not found in plain, such as "å", falls back
    // to toUpper and gives "Å".
    static const QString plain = QStringLiteral("|1234567890+\\<,.-'¨");
    static const QString shifted = QStringLiteral("§!\"#¤%&/()=?`>;:_*^");
    const qsizetype at = plain.indexOf(key);
    return at < 0 ? key.toUpper() : QString(shifted[at]);
}

}  // namespace

TOnScreenKeyboard::TOnScreenKeyboard(QWidget* parent) : QWidget(parent) {
    setObjectName("KeyBoard");
    setFixedHeight(kHeight);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(4);
    // Each button keeps its unshifted name in the "key" property and in the click lambda, so Press
    // always gets that name whatever caption ShowShift has set. NoFocus leaves the focus, and the
    // target it chose, in the text area.
    auto addKey = [this](QHBoxLayout* row, const QString& name, int stretch) {
        auto* key = new QPushButton(name, this);
        key->setObjectName("Key");
        key->setProperty("key", name);
        key->setFocusPolicy(Qt::NoFocus);
        key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QFont font = key->font();
        font.setPixelSize(20);
        key->setFont(font);
        connect(key, &QPushButton::clicked, this, [this, name] { Press(name); });
        row->addWidget(key, stretch);
        return key;
    };
    // Extra keys are placed by row index: Backspace after row 0, Tab before row 1, and Shift
    // before and Enter after row 2. Only the keys from kRows go into m_letterKeys, so ShowShift
    // relabels just those.
    for (int r = 0; r < 4; ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        if (r == 1)
            addKey(row, QStringLiteral("Tab"), 3);
        if (r == 2)
            addKey(row, QStringLiteral("Shift"), 3)->setCheckable(true);
        for (const QString& name : QString::fromUtf8(kRows[r]).split(' '))
            m_letterKeys.push_back(addKey(row, name, 2));
        if (r == 0)
            addKey(row, QStringLiteral("Backspace"), 4);
        if (r == 2)
            addKey(row, QStringLiteral("Enter"), 3);
        rows->addLayout(row);
    }
    auto* bottom = new QHBoxLayout;
    // Within this row the stretches total 3 + 12 + 3 = 18, so Space takes two thirds of the width,
    // centred.
    bottom->addStretch(3);
    addKey(bottom, QStringLiteral("Space"), 12);
    bottom->addStretch(3);
    rows->addLayout(bottom);
}

void TOnScreenKeyboard::SetTarget(QWidget* target) { m_target = target; }

void TOnScreenKeyboard::Watch(QWidget* memo) {
    m_watched.push_back(memo);
    memo->installEventFilter(this);
}

bool TOnScreenKeyboard::eventFilter(QObject* watched, QEvent* event) {
    // Only FocusIn on a registered widget moves the target, and the event is passed on, so the
    // text area still takes its focus.
    if (event->type() == QEvent::FocusIn)
        for (QWidget* memo : m_watched)
            if (memo == watched)
                m_target = memo;
    return QWidget::eventFilter(watched, event);
}

// Searches on every call and matches the unshifted name; returns nullptr for an unknown name.
QPushButton* TOnScreenKeyboard::Key(const QString& key) const {
    for (QPushButton* button : findChildren<QPushButton*>("Key"))
        if (button->property("key").toString() == key)
            return button;
    return nullptr;
}

void TOnScreenKeyboard::Press(const QString& key) {
    if (key == "Shift") {
        m_shifted = !m_shifted;
        ShowShift();
    } else if (key == "Backspace") {
        PressKey(Qt::Key_Backspace);
    } else if (key == "Enter") {
        PressKey(Qt::Key_Return);
    } else if (key == "Tab") {
        PressKey(Qt::Key_Tab);
    } else if (key == "Space") {
        Type(QStringLiteral(" "));
    } else {
        Type(m_shifted ? ShiftedSign(key) : key);
        // Shift holds for one character, as on a phone's keyboard.
        if (m_shifted) {
            m_shifted = false;
            ShowShift();
        }
    }
}

// m_target is a QPointer, so a deleted target reads as null and the key does nothing.
void TOnScreenKeyboard::Type(const QString& text) {
    if (!m_target)
        return;
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(m_target, &commit);
}

void TOnScreenKeyboard::PressKey(Qt::Key key) {
    if (!m_target)
        return;
    // Each event carries the control character a keyboard would give: carriage return, tab, or
    // character 8 for Backspace.
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r")
                         : key == Qt::Key_Tab  ? QStringLiteral("\t")
                                               : QString(QChar(8));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(m_target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(m_target, &release);
}

void TOnScreenKeyboard::ShowShift() {
    if (QPushButton* shift = Key(QStringLiteral("Shift")))
        shift->setChecked(m_shifted);
    for (QPushButton* key : m_letterKeys) {
        const QString name = key->property("key").toString();
        key->setText(m_shifted ? ShiftedSign(name) : name);
    }
}

}  // namespace tavlesrv
