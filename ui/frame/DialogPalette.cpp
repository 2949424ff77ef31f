#include "ui/frame/DialogPalette.h"

namespace tavlesrv {

namespace {
DialogPalette& Storage() {
    // Forms created before the start-up step (tests, tools) still get the right colours.
    static DialogPalette palette = DialogPalette::StartValues();
    return palette;
}
}  // namespace

DialogPalette DialogPalette::StartValues() {
    DialogPalette palette;
    palette.DialogFrameColor = QColor(0x20, 0x20, 0x10);
    palette.DialogBodyColor = QColor(0xE0, 0xE0, 0xD0);
    palette.DialogHeaderColor = QColor(0x40, 0x40, 0x30);
    palette.PickerPanelColor = QColor(0xB0, 0xB0, 0xA0);
    palette.QuestionPanelColor = QColor(0xFF, 0xD7, 0x00);
    palette.MenuPanelColor = QColor(0x50, 0x50, 0x40);
    return palette;
}

void DialogPalette::SetDialogPalette() { Storage() = StartValues(); }

const DialogPalette& DialogPalette::Current() { return Storage(); }

}  // namespace tavlesrv
