/*
 * Checks how Environment finds folders, user names and placeholder values, with each Environment
 * built over a lookup function rather than the real process environment. With turns a fixed map
 * into that function, so each case decides exactly which variables exist. The parameterised suite
 * checks which variable wins for each folder. The plain tests check the system fallbacks when no
 * variable is given, and placeholder expansion.
 */
#include "base/Environment.h"

#include <gtest/gtest.h>

#include <map>

namespace tavlesrv {
namespace {

// The map is captured by value, so the returned Environment keeps its own copy after the caller's
// temporary map is gone; a name not in the map yields std::nullopt, the same as an unset variable.
Environment With(std::map<std::string, std::string> variables) {
    return Environment([variables](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    });
}

// One folder-mapping case: the variables that exist and the three folders expected from them; name
// becomes the test's suffix through the generator at the end of INSTANTIATE_TEST_SUITE_P.
struct FolderCase {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* appData;
    const char* userProfile;
    const char* temp;
};

class EnvironmentFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(EnvironmentFolderTest, MapsTheWindowsFoldersOntoLinux) {
    const FolderCase& c = GetParam();
    const Environment environment = With(c.variables);
    EXPECT_EQ(environment.appData(), c.appData);
    EXPECT_EQ(environment.userProfile(), c.userProfile);
    EXPECT_EQ(environment.temp(), c.temp);
    // makerFolder is appData with a fixed subfolder and a trailing slash appended, so "/a" gives
    // "/a/Solbrekk/".
    EXPECT_EQ(environment.makerFolder(), std::string(c.appData) + "/Solbrekk/");
}

// Precedence shown by the cases: APPDATA, USERPROFILE and TEMP win over HOME; without them
// XDG_DATA_HOME, HOME and TMPDIR are used; with HOME alone the folders become HOME/.local/share,
// HOME and /tmp; a variable set to "" counts as unset.
INSTANTIATE_TEST_SUITE_P(
    Mapping, EnvironmentFolderTest,
    ::testing::Values(
        FolderCase{"windowsNames",
                   {{"APPDATA", "/a"}, {"USERPROFILE", "/u"}, {"HOME", "/h"}, {"TEMP", "/t"}},
                   "/a", "/u", "/t"},
        FolderCase{"xdg", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}, {"TMPDIR", "/td"}}, "/x", "/h",
                   "/td"},
        FolderCase{"homeOnly", {{"HOME", "/h"}}, "/h/.local/share", "/h", "/tmp"},
        FolderCase{"emptyValuesFallBack",
                   {{"APPDATA", ""}, {"USERPROFILE", ""}, {"HOME", "/h"}, {"TEMP", ""}},
                   "/h/.local/share", "/h", "/tmp"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// With no variables at all, the profile comes from the system, so appData is not an empty HOME
// glued to "/.local/share".
TEST(Environment, WithoutAnyVariableTheFoldersStayOutOfTheRoot) {
    const Environment environment = With({});
    EXPECT_FALSE(environment.userProfile().empty());
    EXPECT_NE(environment.appData(), "/.local/share");
}

// Given variables are returned as they are; without them the names still come back non-empty from
// the system.
TEST(Environment, NamesComeFromTheVariablesElseFromTheSystem) {
    const Environment given =
        With({{"COMPUTERNAME", "PC1"}, {"USERDOMAIN", "FIRMA"}, {"USERNAME", "kari"}});
    EXPECT_EQ(given.computerName(), "PC1");
    EXPECT_EQ(given.userDomain(), "FIRMA");
    EXPECT_EQ(given.userName(), "kari");
    const Environment system = With({});
    EXPECT_FALSE(system.computerName().empty());
    EXPECT_FALSE(system.userName().empty());
}

// Only the first occurrence of each placeholder is replaced: "%APPDATA%/x/%APPDATA%" becomes
// "/a/x/%APPDATA%", and text without a placeholder comes back unchanged.
TEST(Environment, ExpandsOnlyTheFirstOfEachPlaceholder) {
    const Environment environment = With({{"APPDATA", "/a"}, {"USERPROFILE", "/u"}});
    EXPECT_EQ(environment.expandPlaceholders("%APPDATA%/x/%APPDATA%"), "/a/x/%APPDATA%");
    EXPECT_EQ(environment.expandPlaceholders("%USERPROFILE%/Desktop"), "/u/Desktop");
    EXPECT_EQ(environment.expandPlaceholders("/plain"), "/plain");
}

}  // namespace
}  // namespace tavlesrv
