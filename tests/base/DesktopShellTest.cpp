/*
 * Tests DesktopShell, which opens files and addresses through xdg-open. The fixture hands the
 * shell a runner that records each argv and working folder instead of starting a process, so each
 * test checks only what would have been run. The last test gives no runner and points PATH at an
 * empty folder, so the failure comes back through the line sink.
 */
#include "base/DesktopShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

using test::TempDir;
using test::WriteFileBytes;

class DesktopShellTest : public testing::Test {
protected:
    struct Call {
        std::vector<std::string> argv;
        std::string workingFolder;
    };

    std::vector<Call> m_calls;
    // The first member stands in for starting the process; the second, left empty here, is the
    // line sink.
    const DesktopShell m_shell{{[this](const std::vector<std::string>& argv,
                                       const std::string& folder) {
                                    m_calls.push_back({argv, folder});
                                },
                                {}}};
};

TEST_F(DesktopShellTest, PassesOnlyTheFileToXdgOpen) {
    TempDir dir;
    // The spaces and semicolon must reach xdg-open as one argument, and the parameters "/p /q" are
    // dropped.
    m_shell.ShellOpen("/tmp/a b;rm -rf x.pdf", "/p /q", dir.folder());
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].argv, (std::vector<std::string>{"xdg-open", "/tmp/a b;rm -rf x.pdf"}));
    EXPECT_EQ(m_calls[0].workingFolder, dir.folder());
}

TEST_F(DesktopShellTest, UsesOnlyAnExistingWorkingFolder) {
    TempDir dir;
    WriteFileBytes(dir.path() / "file", "x");
    // An empty folder, a missing path and a plain file each give an empty working folder.
    m_shell.ShellOpen("doc.pdf", "", "");
    m_shell.ShellOpen("doc.pdf", "", dir.folder() + "missing");
    m_shell.ShellOpen("doc.pdf", "", dir.folder() + "file");
    ASSERT_EQ(m_calls.size(), 3u);
    for (const auto& call : m_calls) {
        EXPECT_EQ(call.argv, (std::vector<std::string>{"xdg-open", "doc.pdf"}));
        EXPECT_EQ(call.workingFolder, "");
    }
}

TEST_F(DesktopShellTest, OpenURLAddsTheSchemeOnlyWhenMissing) {
    struct Case {
        const char* address;
        const char* target;
    };
    const Case cases[] = {
        {"www.example.no", "http://www.example.no"},
        {"intranett", "http://intranett"},
        {"https://x", "https://x"},
        {"ftp://host/file", "ftp://host/file"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\server", "http://\\server"},
    };
    for (const auto& c : cases) {
        m_calls.clear();
        m_shell.OpenURL(c.address);
        ASSERT_EQ(m_calls.size(), 1u) << c.address;
        EXPECT_EQ(m_calls[0].argv, (std::vector<std::string>{"xdg-open", c.target}));
        EXPECT_EQ(m_calls[0].workingFolder, "");
    }
}

TEST(DesktopShellMissingXdgOpen, IsReportedAsAnError) {
    TempDir dir;
    // PATH is saved and set back so later tests still find programs; an unset PATH comes back as
    // empty.
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", dir.folder().c_str(), 1);
    std::vector<std::string> lines;
    const DesktopShell shell({{}, [&](std::string_view line) { lines.emplace_back(line); }});
    shell.ShellOpen("doc.pdf", "", "");
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "FEIL: kan ikke åpne doc.pdf (xdg-open finnes ikke)");
}

}  // namespace
}  // namespace tavlesrv
