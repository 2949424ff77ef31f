#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "settings/SettingsStore.h"

namespace tavlesrv {

// Makes section the calling thread's current section of the store for the guard's scope and
// switches back to the one before on every way out, exceptions included. Holds the store's
// (re-entrant) lock meanwhile, so the reads and writes in the scope see one state of it.
class SettingsSectionGuard {
public:
    SettingsSectionGuard(SettingsStore& store, std::string_view section)
        : m_lock(store), m_store(store), m_previous(store.CurrentSection()) {
        m_store.SelectSection(section);
    }
    ~SettingsSectionGuard() { m_store.SelectSection(m_previous); }
    SettingsSectionGuard(const SettingsSectionGuard&) = delete;
    SettingsSectionGuard& operator=(const SettingsSectionGuard&) = delete;

private:
    std::lock_guard<SettingsStore> m_lock;
    SettingsStore& m_store;
    std::string m_previous;
};

}  // namespace tavlesrv
