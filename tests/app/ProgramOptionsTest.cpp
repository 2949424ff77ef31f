/*
 * Table-driven checks of the program's command-line reading: which options ParseProgramOptions
 * recognises, how it takes the values that follow them, how ApplyEditorProgramName turns a start
 * under the tekvind name into the editor window, and how HelpText lays out the tool-window list.
 * Each table row gives the arguments together with every field expected afterwards, so a row
 * documents one whole parse.
 */
#include "app/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlesrv {
namespace {

// One row gives the arguments and the expected flags, the window name and the unknown options in
// the order they were given.
struct ParseCase {
    std::vector<std::string> arguments;
    bool help, version, check, windowGiven;
    std::string windowName;
    std::vector<std::string> unknown;
};

TEST(CommandLineTest, ReadsOurOptionsAndNamesOnlyForeignOnes) {
    const std::vector<ParseCase> cases = {
        {{}, false, false, false, false, "", {}},
        // The start-up configuration's and the tool windows' arguments are not ours to refuse.
        {{"--debug", "-install", "--caption", "T", "--user", "ola"},
         false,
         false,
         false,
         false,
         "",
         {}},
        {{"test", "-f", "/tmp/fil.txt", "-", "http://x/"}, false, false, false, false, "", {}},
        // A value is never an option of its own, even when it looks like one.
        {{"--caption", "--fancy", "--user", "-x"}, false, false, false, false, "", {}},
        {{"--window", "ftp"}, false, false, false, true, "ftp", {}},
        {{"--window"}, false, false, false, true, "", {}},
        {{"--help"}, true, false, false, false, "", {}},
        {{"-h", "--version", "--check"}, true, true, true, false, "", {}},
        // Letter case matters, as for every option of the program.
        {{"--HELP", "-F", "--bogus", "-Install"},
         false,
         false,
         false,
         false,
         "",
         {"--HELP", "-F", "--bogus", "-Install"}},
    };
    // The arguments joined with spaces label any failure with the row that caused it.
    for (const ParseCase& c : cases) {
        std::string trace;
        for (const std::string& argument : c.arguments) trace += argument + " ";
        SCOPED_TRACE(trace);
        const ProgramOptions options = ParseProgramOptions(c.arguments);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.version, c.version);
        EXPECT_EQ(options.check, c.check);
        EXPECT_EQ(options.windowGiven, c.windowGiven);
        EXPECT_EQ(options.windowName, c.windowName);
        EXPECT_EQ(options.unknown, c.unknown);
    }
}

// The value after the window name becomes the window argument only when it is not an option, as
// the "--debug x" row shows, where neither the option nor the "x" after it is taken.
TEST(CommandLineTest, TakesTheArgumentAfterTheWindowName) {
    const struct {
        std::vector<std::string> arguments;
        std::string argument;
    } cases[] = {
        {{"--window", "editor", "/tmp/brev.txt"}, "/tmp/brev.txt"},
        {{"--window", "editor", "--debug", "x"}, ""},
        {{"--window", "menu"}, ""},
        {{"--window", "web", "http://127.0.0.1:8080/a?b=1", "--caption", "T"},
         "http://127.0.0.1:8080/a?b=1"},
        {{"--window"}, ""},
    };
    for (const auto& c : cases) {
        const ProgramOptions options = ParseProgramOptions(c.arguments);
        // The argument count is printed to tell the rows apart, since no trace is set.
        EXPECT_EQ(options.windowArgument, c.argument) << c.arguments.size();
        EXPECT_TRUE(options.unknown.empty());
    }
}

// The rows show that the name of the program file decides, not its folder, that letter case does
// not matter, and that a name only containing tekvind also counts; when "--window" is given, that
// window and its argument stay as they are.
TEST(CommandLineTest, TheTekvindNameOpensTheEditorWithTheFirstFile) {
    const struct {
        std::string argv0;
        std::vector<std::string> arguments;
        bool editor;
        std::string window, file;
    } cases[] = {
        {"/usr/bin/tekvind", {"--caption", "T", "/tmp/a.txt", "b.txt"}, true, "editor", "/tmp/a.txt"},
        {"Tekvind.exe", {}, true, "editor", ""},
        {"./mytekvind-link", {"-"}, true, "editor", "-"},
        {"/opt/tekvind/tavlesrv", {"a.txt"}, false, "", ""},
        {"/usr/bin/tekvind", {"--window", "ftp", "a.txt"}, true, "ftp", "a.txt"},
    };
    // The editor name is applied after parsing, so it works on the options already read from the
    // arguments.
    for (const auto& c : cases) {
        ProgramOptions options = ParseProgramOptions(c.arguments);
        ApplyEditorProgramName(options, c.argv0);
        EXPECT_EQ(options.windowGiven, c.editor) << c.argv0;
        EXPECT_EQ(options.windowName, c.window) << c.argv0;
        EXPECT_EQ(options.windowArgument, c.file) << c.argv0;
    }
}

// Names are collected after "--make-certificates" wherever they appear, while "--force" and
// "--debug" are taken as options between them.
TEST(CommandLineTest, ReadsTheCertificateOptionsAndTheirNames) {
    struct Case {
        std::vector<std::string> arguments;
        bool make;
        std::vector<std::string> names;
        bool clientGiven;
        std::string client;
        bool force;
    };
    const std::vector<Case> cases = {
        {{"--make-certificates"}, true, {}, false, "", false},
        {{"--make-certificates", "tavle.local", "192.168.1.5", "--force", "::1"},
         true,
         {"tavle.local", "192.168.1.5", "::1"},
         false,
         "",
         true},
        {{"--force", "--make-certificates", "--debug", "a"}, true, {"a"}, false, "", true},
        // A name that looks like an option is the name all the same.
        {{"--client-certificate", "-kari"}, false, {}, true, "-kari", false},
        {{"--client-certificate"}, false, {}, true, "", false},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& argument : c.arguments) trace += argument + " ";
        SCOPED_TRACE(trace);
        const ProgramOptions options = ParseProgramOptions(c.arguments);
        EXPECT_EQ(options.makeCertificates, c.make);
        EXPECT_EQ(options.certificateNames, c.names);
        EXPECT_EQ(options.clientCertificateGiven, c.clientGiven);
        EXPECT_EQ(options.clientCertificate, c.client);
        EXPECT_EQ(options.force, c.force);
        // Every certificate argument is recognised, so nothing is left over as unknown.
        EXPECT_TRUE(options.unknown.empty());
    }
}

TEST(CommandLineTest, HelpListsEveryToolWindowWithItsSummary) {
    const std::string help =
        HelpText("tavlesrv", {{"ftp", "FTP transfer"}, {"a-very-long-window-name", "long"}});
    // rfind with position 0 checks that the usage line starts the text.
    EXPECT_EQ(help.rfind("Usage: tavlesrv [OPTION]...\n", 0), 0u);
    // The rows show a fixed column: a short name such as "ftp" is padded to nineteen characters,
    // while a longer one is followed by a single space.
    EXPECT_NE(help.find("\n  ftp                FTP transfer\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  a-very-long-window-name long\n"), std::string::npos) << help;
}

}  // namespace
}  // namespace tavlesrv
