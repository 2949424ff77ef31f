/*
 * Builds SettingsStore instances over a private temporary folder, with APPDATA and USERPROFILE
 * pointing inside it, a DateTime clock read from `now`, a fixed user and login text, fake screens,
 * and callbacks that count first runs and collect log lines. MakeStore's lambdas capture `this`,
 * so every store reads the fixture's current now, screens and variables at each call. Tests change
 * these fields between stores to act out later starts, other monitors or other environments. The
 * constructor fills variables and environment before calling MakeStore, because the context points
 * at environment.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"
#include "settings/SettingsStore.h"
#include "tests/support/TempDir.h"

namespace tavlesrv::test {

// Monitors given by the test.
class FakeScreens : public ScreenInfo {
public:
    // By default there is one monitor of 1920 x 1080; tests replace the list.
    std::vector<ScreenRect> monitors{{0, 0, 1920, 1080}};
    // The work area's 1040 height is what a new or rejected window frame falls back to.
    ScreenRect workArea{0, 0, 1920, 1040};
    std::vector<ScreenRect> Monitors() const override { return monitors; }
    ScreenRect PrimaryWorkArea() const override { return workArea; }
};

// A settings store on a private folder, with a fixed clock, user and screen.
class SettingsStoreFixture : public ::testing::Test {
protected:
    SettingsStoreFixture() {
        variables = {{"APPDATA", dir.path().string() + "/appdata"},
                     {"USERPROFILE", dir.path().string() + "/home"}};
        environment = std::make_unique<Environment>(
            [this](const std::string& name) -> std::optional<std::string> {
                const auto found = variables.find(name);
                if (found == variables.end()) return std::nullopt;
                return found->second;
            });
        store = MakeStore();
    }

    std::unique_ptr<SettingsStore> MakeStore() {
        SettingsContext context;
        context.environment = environment.get();
        // Returns a copy of now at each call, so tests move the clock by assigning fields of now.
        context.clock = [this] { return now; };
        context.currentUser = [] { return std::string("kari"); };
        context.loginText = [] { return std::string("LOGIN: kari  node: pc.firma"); };
        context.programPath = "/opt/tavlesrv/tavlesrv";
        context.screens = &screens;
        context.onFirstRun = [this] { ++firstRuns; };
        context.log = [this](std::string_view line) { logLines.emplace_back(line); };
        return std::make_unique<SettingsStore>(std::move(context));
    }

    // dir.folder() is used as a prefix with no separator added, so the file lands inside the
    // temporary folder.
    std::string IniPath() const { return dir.folder() + "solbrekk.ini"; }

    TempDir dir;
    std::map<std::string, std::string> variables;
    std::unique_ptr<Environment> environment;
    FakeScreens screens;
    DateTime now{2026, 4, 6, 9, 5, 7};
    int firstRuns = 0;
    // Each line the store logs, in order. Tests clear it between cases.
    std::vector<std::string> logLines;
    std::unique_ptr<SettingsStore> store;
};

}  // namespace tavlesrv::test
