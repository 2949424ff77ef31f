#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavlesrv {

// The one place that maps the Windows environment of the package onto Linux.
// Nothing else reads these variables; tests inject their own lookup.
class Environment {
public:
    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

    // Reads the real process environment.
    Environment();
    explicit Environment(Lookup lookup);

    // The raw variable, or empty text when it is not set.
    std::string variable(const std::string& name) const;

    // APPDATA when set, else XDG_DATA_HOME, else ~/.local/share (no trailing slash).
    std::string appData() const;
    // USERPROFILE when set, else HOME, else the account's home folder.
    std::string userProfile() const;
    // COMPUTERNAME when set, else the host name.
    std::string computerName() const;
    // USERDOMAIN when set, else the NIS/DNS domain, empty when none.
    std::string userDomain() const;
    // USERNAME when set, else the login name.
    std::string userName() const;
    // TEMP when set, else TMPDIR, else /tmp.
    std::string temp() const;

    // The maker's folder: appData() + "/Solbrekk/".
    std::string makerFolder() const;

    // Replaces the first "%APPDATA%", then the first "%USERPROFILE%" (the raw variables).
    std::string expandPlaceholders(std::string text) const;

private:
    std::optional<std::string> lookup(const std::string& name) const;

    Lookup m_lookup;
};

}  // namespace tavlesrv
