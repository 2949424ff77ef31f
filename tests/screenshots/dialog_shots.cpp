// Draws the dialogs of the program for scripts/screenshots: the server settings dialog, the
// company setup on each of its pages and the position picker, filled from a settings file
// (a copy of the demo's), each saved as a PNG. Nothing is written back to the settings.
// Usage: dialog_shots <settings file> <program path> <folder for the PNGs>
#include <QApplication>
#include <QCoreApplication>
#include <QTabWidget>
#include <QWidget>
#include <cstdio>
#include <string>

#include "base/Environment.h"
#include "settings/SettingsStore.h"
#include "settings/StartupConfiguration.h"
#include "ui/frame/DialogContext.h"
#include "ui/frame/DialogPalette.h"
#include "ui/frame/QtScreenInfo.h"
#include "ui/frame/TConfigForm.h"
#include "ui/frame/TOppsettDialog.h"
#include "ui/frame/TSelectWindowForm.h"

namespace {

bool Save(QWidget& window, const QString& folder, const char* name) {
    QCoreApplication::processEvents();
    const QString file = folder + "/" + name;
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "dialog_shots: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: dialog_shots <settings file> <program path> <folder>\n");
        return 2;
    }
    tavlesrv::DialogPalette::SetDialogPalette();
    tavlesrv::QtScreenInfo screens;
    tavlesrv::Environment environment;
    tavlesrv::SettingsContext settingsContext;
    settingsContext.environment = &environment;
    settingsContext.programPath = argv[2];
    settingsContext.screens = &screens;
    tavlesrv::SettingsStore settings(std::move(settingsContext));
    settings.OpenSettings(argv[1]);
    const tavlesrv::DialogContext context{settings, tavlesrv::MeasureDesktopBounds(screens),
                                          screens, nullptr, nullptr, nullptr, nullptr};
    const QString folder = argv[3];

    bool saved = true;
    tavlesrv::TConfigForm config(context);
    config.ShowSettings();
    saved &= Save(config, folder, "settings-dialog.png");
    config.hide();

    tavlesrv::TOppsettDialog company(context);
    company.show();
    auto* pages = company.findChild<QTabWidget*>();
    const char* names[] = {"company-dialog.png", "company-dialog-departments.png",
                           "company-dialog-texts.png"};
    for (int page = 0; page < 3; ++page) {
        if (pages) pages->setCurrentIndex(page);
        saved &= Save(company, folder, names[page]);
    }
    company.hide();

    tavlesrv::TSelectWindowForm picker(context);
    picker.show();
    saved &= Save(picker, folder, "position-picker.png");
    picker.hide();
    return saved ? 0 : 1;
}
