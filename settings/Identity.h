#pragma once

#include <mutex>
#include <string>

#include "base/Environment.h"
#include "base/LogSink.h"

namespace tavlesrv {

// Who and where the program runs: the user name of stamps and logs, the computer and
// domain names, and the system's temporary and spool folders.
class Identity {
public:
    // userOverride is the "--user" option; empty when not given.
    Identity(const Environment& environment, std::string userOverride);

    // The user of this run, found once: the override, else LoginUser, else "anonymous".
    std::string CurrentUser() const;
    // The logon user. Linux has no logon registry value, so this is USERNAME (the login name).
    std::string LoginUser() const;
    std::string ComputerName() const;
    std::string UserDomain() const;
    // The TEMP folder as given, no trailing separator added.
    std::string TempFolder() const;
    // Windows keeps a default spool folder in the registry; Linux has none, so empty.
    std::string SpoolFolder() const;
    // "LOGIN: " + LoginUser + "  node: " + ComputerName + "." + UserDomain
    std::string LoginText() const;
    // Writes LoginText to the log.
    void LogIdentity(const LogSink& log) const;

private:
    const Environment& m_environment;
    std::string m_userOverride;
    mutable std::once_flag m_userOnce;
    mutable std::string m_currentUserName;
};

}  // namespace tavlesrv
