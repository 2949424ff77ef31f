#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "settings/SettingsStore.h"
#include "settings/StartupConfiguration.h"
#include "tests/support/PrivateSettingsStore.h"
#include "tests/support/TempDir.h"
#include "ui/frame/DialogContext.h"

namespace tavlesrv::test {

// Monitors given by the test; one full-HD monitor with a 40-pixel task bar by default.
class TestScreens : public ScreenInfo {
public:
    std::vector<ScreenRect> monitors{{0, 0, 1920, 1080}};
    ScreenRect workArea{0, 0, 1920, 1040};
    std::vector<ScreenRect> Monitors() const override { return monitors; }
    ScreenRect PrimaryWorkArea() const override { return workArea; }

    void SetMonitors(const QList<QRect>& rects) {
        if (rects.isEmpty()) return;
        monitors.clear();
        for (const QRect& r : rects) monitors.push_back({r.x(), r.y(), r.width(), r.height()});
    }
};

// The keys of the section STANDARD of a settings file, in file order (the file is
// Windows-1252, whose letters in keys are the Latin-1 ones).
inline QStringList StandardKeys(const std::string& bytes) {
    QStringList keys;
    bool inStandard = false;
    for (const std::string& line : SplitCrLf(bytes)) {
        if (!line.empty() && line.front() == '[') {
            inStandard = line == "[STANDARD]";
            continue;
        }
        const auto equals = line.find('=');
        if (inStandard && equals != std::string::npos)
            keys << QString::fromLatin1(line.data(), static_cast<qsizetype>(equals));
    }
    return keys;
}

// Everything a dialog window needs, on a private settings file that exists but is empty
// (so no first-run values), with the modifier keys and message boxes under the test's
// control.
class DialogTestBench {
public:
    // programPath: the running program as the store knows it.
    explicit DialogTestBench(std::string programPath = "/opt/tavlesrv/tavlesrv")
        : settings(dir, [this, &programPath](SettingsContext& context) {
              context.currentUser = [] { return std::string("kari"); };
              context.loginText = [] { return std::string("LOGIN: kari  node: pc.firma"); };
              context.programPath = std::move(programPath);
              context.screens = &screens;
          }) {}

    DialogContext Context() {
        return DialogContext{*store, MeasureDesktopBounds(screens), screens,
                             [this] { return held; },
                             [this](const QString& text) { messages << text; },
                             [this](const QString& text) { errors << text; },
                             nullptr};
    }

    QString Setting(const std::string& key) const {
        return QString::fromStdString(store->GetSetting(key));
    }

    TempDir dir;
    TestScreens screens;
    PrivateSettingsStore settings;
    SettingsStore* store = settings.get();
    Qt::KeyboardModifiers held = Qt::NoModifier;
    QStringList messages;
    QStringList errors;  // error boxes
};

}  // namespace tavlesrv::test
