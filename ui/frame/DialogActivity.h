#pragma once

#include <QDateTime>

namespace tavlesrv {

// The process-wide dialog state the menu panel reads: when a dialog last opened or closed,
// and whether the menu was asked for from a dialog's menu picture. Window thread only.
class DialogActivity {
public:
    static QDateTime LastFormActivity();
    static void TouchLastFormActivity();

    static bool MenuFromDialog();
    static void SetMenuFromDialog(bool value);
};

}  // namespace tavlesrv
