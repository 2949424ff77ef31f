/*
 * Answers questions about user, machine and folders from a variable lookup, falling back to system
 * sources when a variable is missing. Each getter tries the Windows-style variable first, then the
 * Linux one where there is one, then a source such as gethostname, getdomainname or the password
 * database. appData builds on userProfile, makerFolder on appData, and expandPlaceholders on both.
 */
#include "base/Environment.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace tavlesrv {

namespace {

std::optional<std::string> processLookup(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

std::string hostName() {
    std::array<char, 256> buffer{};
    // One byte is kept back so that a truncated name still ends at the zeroed last byte of the
    // buffer.
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    return buffer.data();
}

std::string domainName() {
    std::array<char, 256> buffer{};
    if (getdomainname(buffer.data(), buffer.size() - 1) == 0) {
        std::string domain = buffer.data();
        // "(none)" counts as no domain; for host.example.org the fallback below then gives
        // example.org.
        if (!domain.empty() && domain != "(none)") return domain;
    }
    // Fall back to the DNS domain part of a fully qualified host name.
    const std::string host = hostName();
    if (const auto dot = host.find('.'); dot != std::string::npos) return host.substr(dot + 1);
    return {};
}

std::string accountHome() {
    // getpwuid gives null for a user missing from the password database; the home is then empty.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

std::string loginName() {
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) return entry->pw_name;
    // getlogin is asked only when the effective user has no usable passwd entry.
    if (const char* login = getlogin()) return login;
    return {};
}

std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    if (const auto at = text.find(what); at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

Environment::Environment() : m_lookup(processLookup) {}

Environment::Environment(Lookup lookup) : m_lookup(std::move(lookup)) {}

std::optional<std::string> Environment::lookup(const std::string& name) const {
    // An empty Lookup makes every variable count as unset, so only the system fallbacks answer.
    return m_lookup ? m_lookup(name) : std::nullopt;
}

std::string Environment::variable(const std::string& name) const {
    return lookup(name).value_or(std::string());
}

std::string Environment::appData() const {
    // A variable set to empty text counts as unset here: with HOME=/home/user and neither APPDATA
    // nor XDG_DATA_HOME, the result is /home/user/.local/share.
    if (auto value = lookup("APPDATA"); value && !value->empty()) return *value;
    if (auto value = lookup("XDG_DATA_HOME"); value && !value->empty()) return *value;
    return userProfile() + "/.local/share";
}

std::string Environment::userProfile() const {
    if (auto value = lookup("USERPROFILE"); value && !value->empty()) return *value;
    if (auto value = lookup("HOME"); value && !value->empty()) return *value;
    // A service may run without HOME; the account's home keeps the folders out of "/".
    return accountHome();
}

std::string Environment::computerName() const {
    // Unlike the folder getters, a COMPUTERNAME set to empty text is returned as it is and hides
    // the host name; USERDOMAIN and USERNAME behave the same.
    if (auto value = lookup("COMPUTERNAME")) return *value;
    return hostName();
}

std::string Environment::userDomain() const {
    if (auto value = lookup("USERDOMAIN")) return *value;
    return domainName();
}

std::string Environment::userName() const {
    if (auto value = lookup("USERNAME")) return *value;
    return loginName();
}

std::string Environment::temp() const {
    if (auto value = lookup("TEMP"); value && !value->empty()) return *value;
    if (auto value = lookup("TMPDIR"); value && !value->empty()) return *value;
    return "/tmp";
}

std::string Environment::makerFolder() const { return appData() + "/Solbrekk/"; }

std::string Environment::expandPlaceholders(std::string text) const {
    // The placeholders stand for the package's folders; the mapping decides them.
    text = replaceFirst(std::move(text), "%APPDATA%", appData());
    // APPDATA's value is put in first, so the search for %USERPROFILE% also covers text that value
    // brought in.
    return replaceFirst(std::move(text), "%USERPROFILE%", userProfile());
}

}  // namespace tavlesrv
