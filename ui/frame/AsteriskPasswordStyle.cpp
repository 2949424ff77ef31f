/*
 * Gives a line edit password echo drawn with "*". Mask puts the field in password mode and
 * installs a proxy style that answers only the password-character hint and passes every other hint
 * to the base style.
 */
#include "ui/frame/AsteriskPasswordStyle.h"

#include <QLineEdit>

namespace tavlesrv {

AsteriskPasswordStyle::AsteriskPasswordStyle(QObject* owner) { setParent(owner); }

int AsteriskPasswordStyle::styleHint(StyleHint hint, const QStyleOption* option,
                                     const QWidget* widget, QStyleHintReturn* returnData) const {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AsteriskPasswordStyle::Mask(QLineEdit* field) {
    field->setEchoMode(QLineEdit::Password);
    // The field is the style's parent, so the style is deleted with the field.
    field->setStyle(new AsteriskPasswordStyle(field));
}

}  // namespace tavlesrv
