#pragma once

#include <QProxyStyle>

class QLineEdit;

namespace tavlesrv {

// The application's style, except that a password field shows "*" for each character (the
// package's password fields look alike in every dialog).
class AsteriskPasswordStyle : public QProxyStyle {
public:
    explicit AsteriskPasswordStyle(QObject* owner);
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

    // Masks the field with "*": password echo and this style, owned by the field.
    static void Mask(QLineEdit* field);
};

}  // namespace tavlesrv
