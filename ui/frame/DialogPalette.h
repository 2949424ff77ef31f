#pragma once

#include <QColor>

namespace tavlesrv {

// The colours every dialog window shares. Set once at start-up, before any window exists,
// and only read afterwards (on the window thread).
class DialogPalette {
public:
    static constexpr int DialogPadding = 2;

    QColor DialogFrameColor;
    QColor DialogBodyColor;
    QColor DialogHeaderColor;
    QColor PickerPanelColor;
    QColor QuestionPanelColor;
    QColor MenuPanelColor;

    // The start values of the package.
    static DialogPalette StartValues();
    // Makes the start values current; the start-up's setDialogPalette step calls this.
    static void SetDialogPalette();
    // The current palette (the start values even before SetDialogPalette ran).
    static const DialogPalette& Current();
};

}  // namespace tavlesrv
