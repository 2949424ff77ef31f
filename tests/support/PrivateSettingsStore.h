#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Environment.h"
#include "settings/SettingsStore.h"
#include "tests/support/TempDir.h"

namespace tavlesrv::test {

// A settings store on a private settings file that exists but is empty ("[STANDARD]" only,
// so no first-run values), in the test's own folder: APPDATA and USERPROFILE lie inside it,
// the program is /opt/tavlesrv/tavlesrv and the clock stands at 06.04.2026 09:05:07. adjust
// changes the context before the store is made (a user, screens). The test benches of the
// print engine and the dialogs stand on it.
class PrivateSettingsStore {
public:
    explicit PrivateSettingsStore(const TempDir& dir,
                                  const std::function<void(SettingsContext&)>& adjust = {})
        : m_environment(
              [folder = dir.folder()](const std::string& name) -> std::optional<std::string> {
                  if (name == "APPDATA") return folder + "appdata";
                  if (name == "USERPROFILE") return folder + "home";
                  return std::nullopt;
              }) {
        SettingsContext context;
        context.environment = &m_environment;
        context.clock = [] { return DateTime{2026, 4, 6, 9, 5, 7}; };
        context.programPath = "/opt/tavlesrv/tavlesrv";
        if (adjust) adjust(context);
        m_store = std::make_unique<SettingsStore>(std::move(context));
        WriteFileBytes(dir.path() / "solbrekk.ini", "[STANDARD]\r\n");
        m_store->OpenSettings(dir.folder() + "solbrekk.ini");
    }

    SettingsStore* get() { return m_store.get(); }

private:
    Environment m_environment;
    std::unique_ptr<SettingsStore> m_store;
};

}  // namespace tavlesrv::test
