/*
 * Answers who and where the program runs by reading names from the Environment. The user name of
 * the run is fixed once and thread-safely through call_once into mutable members, so the const
 * getter can cache it.
 */
#include "settings/Identity.h"

namespace tavlesrv {

Identity::Identity(const Environment& environment, std::string userOverride)
    : m_environment(environment), m_userOverride(std::move(userOverride)) {}

std::string Identity::CurrentUser() const {
    std::call_once(m_userOnce, [this] {
        // This lookup runs once per Identity; later changes to the environment's user name are not
        // seen.
        m_currentUserName = m_userOverride.empty() ? LoginUser() : m_userOverride;
        if (m_currentUserName.empty()) m_currentUserName = "anonymous";
    });
    return m_currentUserName;
}

std::string Identity::LoginUser() const { return m_environment.userName(); }

std::string Identity::ComputerName() const { return m_environment.computerName(); }

std::string Identity::UserDomain() const { return m_environment.userDomain(); }

std::string Identity::TempFolder() const { return m_environment.temp(); }

std::string Identity::SpoolFolder() const { return {}; }

std::string Identity::LoginText() const {
    // Example: user "u", computer "pc" and domain "lan" give "LOGIN: u  node: pc.lan".
    return "LOGIN: " + LoginUser() + "  node: " + ComputerName() + "." + UserDomain();
}

void Identity::LogIdentity(const LogSink& log) const {
    if (log) log(LoginText());
}

}  // namespace tavlesrv
