/*
 * Tests Identity, which takes the user, computer, domain and temporary folder from an Environment.
 * The current user is the override when one is given, otherwise USERNAME, otherwise "anonymous".
 * It is fixed on first use, while LoginUser reads USERNAME anew each time. FakeEnvironment lets a
 * test change a variable after the Identity is built.
 */
#include "settings/Identity.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"

namespace tavlesrv {
namespace {

using Variables = std::map<std::string, std::string>;

// An environment whose variables the test may change while an Identity uses it.
class FakeEnvironment {
public:
    // The lookup captures this and reads m_variables on every call, so changes made through
    // variables() are seen at once.
    explicit FakeEnvironment(Variables variables)
        : m_variables(std::move(variables)),
          m_environment([this](const std::string& name) -> std::optional<std::string> {
              const auto it = m_variables.find(name);
              if (it == m_variables.end()) return std::nullopt;
              return it->second;
          }) {}
    // Copying is removed because a copy's lookup would still point at the original's map.
    FakeEnvironment(const FakeEnvironment&) = delete;
    FakeEnvironment& operator=(const FakeEnvironment&) = delete;

    Variables& variables() { return m_variables; }
    const Environment& environment() const { return m_environment; }

private:
    Variables m_variables;
    Environment m_environment;
};

TEST(IdentityTest, CurrentUserByOverrideLoginUserOrAnonymous) {
    struct Case {
        const char* description;
        std::string override;
        std::string userName;
        std::string expected;
    };
    const Case cases[] = {
        {"override wins", "kari", "ola", "kari"},
        {"login user", "", "ola", "ola"},
        {"nothing known", "", "", "anonymous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // In the "nothing known" row, USERNAME is set but empty, and an empty value counts as
        // unknown.
        FakeEnvironment fake(Variables{{"USERNAME", c.userName}});
        const Identity identity(fake.environment(), c.override);
        EXPECT_EQ(identity.CurrentUser(), c.expected);
        // LoginUser ignores the override and reports USERNAME as it is, empty included.
        EXPECT_EQ(identity.LoginUser(), c.userName);
    }
}

TEST(IdentityTest, CurrentUserIsFoundOncePerRun) {
    FakeEnvironment fake(Variables{{"USERNAME", "ola"}});
    const Identity identity(fake.environment(), "");
    EXPECT_EQ(identity.CurrentUser(), "ola");
    // Changing USERNAME after the first CurrentUser call does not change the current user.
    fake.variables()["USERNAME"] = "per";
    EXPECT_EQ(identity.CurrentUser(), "ola");
    // LoginUser sees the new value.
    EXPECT_EQ(identity.LoginUser(), "per");
}

TEST(IdentityTest, MachineNamesAndFoldersComeFromTheEnvironment) {
    FakeEnvironment fake(Variables{{"USERNAME", "ola"},
                                   {"COMPUTERNAME", "kontor1"},
                                   {"USERDOMAIN", "solbrekk.local"},
                                   {"TEMP", "/var/tmp/ola"}});
    const Identity identity(fake.environment(), "kari");
    EXPECT_EQ(identity.ComputerName(), "kontor1");
    EXPECT_EQ(identity.UserDomain(), "solbrekk.local");
    EXPECT_EQ(identity.TempFolder(), "/var/tmp/ola");
    // None of the variables given here supply a spool folder, and it comes back empty.
    EXPECT_EQ(identity.SpoolFolder(), "");
    // The logon user, not the override.
    EXPECT_EQ(identity.LoginText(), "LOGIN: ola  node: kontor1.solbrekk.local");

    std::vector<std::string> logged;
    identity.LogIdentity([&](std::string_view line) { logged.emplace_back(line); });
    // LogIdentity writes exactly one line, the same text as LoginText.
    EXPECT_EQ(logged, std::vector<std::string>{"LOGIN: ola  node: kontor1.solbrekk.local"});
}

TEST(IdentityTest, LoginTextWithEmptyNamesKeepsItsForm) {
    FakeEnvironment fake(Variables{{"USERNAME", ""}, {"COMPUTERNAME", ""}, {"USERDOMAIN", ""}});
    const Identity identity(fake.environment(), "");
    // The form "LOGIN: <user>  node: <computer>.<domain>" is kept even when every part is empty,
    // two spaces and dot included.
    EXPECT_EQ(identity.LoginText(), "LOGIN:   node: .");
}

}  // namespace
}  // namespace tavlesrv
