#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/PrintEngine.h"
#include "settings/SettingsStore.h"
#include "tests/support/PrivateSettingsStore.h"
#include "tests/support/TempDir.h"

namespace tavlesrv::test {

// One text as the engine drew it.
struct DrawnText {
    int x = 0;
    int y = 0;
    int angle = 0;
    QString text;
};

// A settings store on a private, empty settings file, an engine over it with its messages,
// log lines and drawn texts collected.
class PrintTestBench {
public:
    PrintTestBench() {
        engine = std::make_unique<PrintEngine>(Context());
        engine->SetTextObserver([this](int x, int y, int angle, const QString& text) {
            drawn.push_back({x, y, angle, text});
        });
    }

    PrintContext Context() {
        PrintContext context{*store, [this] { return logoFile; },
                             [this](const std::string& text) { messages << QString::fromStdString(text); },
                             [this](const std::string& text) { fileMessages << QString::fromStdString(text); },
                             [this](std::string_view line) { log << QString::fromUtf8(line.data(), line.size()); },
                             [] { return DateTime{2026, 4, 6, 9, 5, 7}; }};
        return context;
    }

    // The drawn texts that are exactly text.
    std::vector<DrawnText> Drawn(const QString& text) const {
        std::vector<DrawnText> found;
        for (const DrawnText& d : drawn)
            if (d.text == text) found.push_back(d);
        return found;
    }

    TempDir dir;
    PrivateSettingsStore settings{dir};
    SettingsStore* store = settings.get();
    std::unique_ptr<PrintEngine> engine;
    std::string logoFile;
    QStringList messages;
    QStringList fileMessages;
    QStringList log;
    std::vector<DrawnText> drawn;
};

}  // namespace tavlesrv::test
