#pragma once

#include <QString>
#include <Qt>
#include <functional>

#include "base/ScreenInfo.h"
#include "settings/SettingsStore.h"
#include "settings/StartupConfiguration.h"

namespace tavlesrv {

class TInputForm;

// What every dialog window needs from the program; the program builds one and hands it to
// each window (tests hand in fakes). The referenced objects outlive the windows.
struct DialogContext {
    SettingsStore& settings;
    DesktopBounds bounds;
    const ScreenInfo& screens;
    // The modifier keys held at this moment; null: asked from the window system.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;
    // Shows a message box; null: a modal QMessageBox.
    std::function<void(const QString&)> showMessage;
    // Shows an error box, as the toolkit reports an error that reaches the user (a value that
    // cannot be converted); null: a modal QMessageBox::critical.
    std::function<void(const QString&)> showError;
    // The program's input window, owned by its window list; null, or giving null: each
    // question makes one of its own.
    std::function<TInputForm*()> inputForm;
};

}  // namespace tavlesrv
