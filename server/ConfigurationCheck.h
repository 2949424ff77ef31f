#pragma once

#include <string>
#include <vector>

#include "base/Log.h"
#include "server/TlsContext.h"
#include "settings/FolderRegistry.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// One finding of the configuration check, in Norwegian like the log.
struct CheckFinding {
    enum class Kind { Ok, Note, Failure };
    Kind kind = Kind::Ok;
    std::string text;

    // "OK: ...", "MERK: ..." or "FEIL: ...".
    std::string Line() const;
};

// What a start would do with these settings, tried without starting anything: the settings
// file, the data and HTTP roots, every binding, the certificate file when HTTPS is on, the
// database account and the tables the pages read. Reads the settings through the same
// routines a start uses; writes nothing (the store should be a read-only one) and opens each
// binding only for a moment.
class ConfigurationCheck {
public:
    ConfigurationCheck(SettingsStore& settings, FolderRegistry& folders, Log& log,
                       TlsSettings tls = {});

    std::vector<CheckFinding> Run();
    // True when no finding is a failure.
    static bool AllHold(const std::vector<CheckFinding>& findings);

private:
    void CheckSettingsFile();
    void CheckDataRoot();
    void CheckHttpRoot();
    void CheckBindings();
    void CheckCertificate();
    void CheckCertificateExpiry();
    void CheckDatabase();

    void Ok(std::string text);
    void Note(std::string text);
    void Fail(std::string text);

    SettingsStore& m_settings;
    FolderRegistry& m_folders;
    Log& m_log;
    TlsSettings m_tls;
    std::vector<CheckFinding> m_findings;
};

}  // namespace tavlesrv
