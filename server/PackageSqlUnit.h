#pragma once

#include <string>

#include "base/Clock.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The package's SQL command unit as this program carries it: prepared at start, two
// bookkeeping statements at exit. This program never creates the command object, so the
// statements only reach the log.
class PackageSqlUnit {
public:
    // iConnect: logs its line and takes the compression and TLS choices from the settings.
    PackageSqlUnit(SettingsStore& settings, std::string programPath, Clock clock = SystemClock());
    PackageSqlUnit(const PackageSqlUnit&) = delete;
    PackageSqlUnit& operator=(const PackageSqlUnit&) = delete;

    // The exit steps; runs once, before the log is saved.
    void Finish();

    bool RunSQL(const std::string& statement);
    // Today's date at the end of the working day (Arbeid_ArbeidstidSlutt, 16:00 when unset).
    DateTime WorkdayEnd();

    const std::string& PackageSqlHost() const { return m_host; }
    bool UseSsl() const { return m_useSsl; }
    bool Compress() const { return m_compress; }

private:
    SettingsStore& m_settings;
    std::string m_programPath;
    Clock m_clock;
    std::string m_host = "localhost";
    std::string m_workDate;  // the package's work date, set on first use
    bool m_useSsl = false;
    bool m_compress = true;
    bool m_finished = false;
    int m_userId = 1;
};

}  // namespace tavlesrv
