/*
 * Tests FolderRegistry, which maps folder names such as "log" or "tmp\tumb" to paths. It creates a
 * missing folder under APPDATA/Solbrekk, records it in the FOLDERS section and writes the settings
 * file at once. The fixture wires a fake environment and a store with a fixed clock into the
 * registry, and the registry's log lines are collected in m_logged. The last test covers
 * mkdirsafe: its return codes and the single log line each call writes.
 */
#include "settings/FolderRegistry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/SettingsStore.h"
#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The members are built in declaration order, and the initializer list relies on it. m_dir comes
// before the paths taken from it, m_environment before the store that points at it, and m_logged
// before the registry whose logger appends to it.
class FolderRegistryTest : public ::testing::Test {
protected:
    FolderRegistryTest()
        : m_appData(m_dir.folder() + "appdata"),
          m_base(m_appData + "/Solbrekk/"),
          m_settingsPath(m_dir.folder() + "solbrekk.ini"),
          m_environment([this](const std::string& name) -> std::optional<std::string> {
              // Only APPDATA and USERPROFILE are known, both inside the temporary folder; every
              // other variable is absent.
              if (name == "APPDATA") return m_appData;
              if (name == "USERPROFILE") return m_dir.folder() + "home";
              return std::nullopt;
          }),
          m_store(MakeContext()),
          m_folders(m_store, m_environment,
                    [this](std::string_view line) { m_logged.emplace_back(line); }) {}

    SettingsContext MakeContext() {
        SettingsContext context;
        context.environment = &m_environment;
        // The store's clock always returns the same moment, so nothing the tests see depends on
        // when they run.
        context.clock = [] { return DateTime{2024, 5, 6, 7, 8, 9}; };
        return context;
    }

    // Opens the settings file, written first with the given text when there is one.
    void Open(const std::optional<std::string>& text = std::nullopt) {
        // With no text, no file is written, so the store opens a path that does not exist yet.
        if (text) WriteFileBytes(m_settingsPath, *text);
        m_store.OpenSettings(m_settingsPath);
    }

    std::string Stored(const std::string& key) const {
        // "<missing>" tells an absent key apart from one stored as an empty string.
        return m_store.ReadString("FOLDERS", key, "<missing>");
    }

    TempDir m_dir;
    std::string m_appData;
    std::string m_base;
    std::string m_settingsPath;
    Environment m_environment;
    SettingsStore m_store;
    std::vector<std::string> m_logged;
    FolderRegistry m_folders;
};

TEST_F(FolderRegistryTest, MissingKeyCreatesTheDefaultStoresItAndFlushes) {
    Open();
    // The settings file does not exist before the first lookup, so the file checked below was
    // written by FolderPath.
    ASSERT_FALSE(fs::exists(m_settingsPath));

    EXPECT_EQ(m_folders.FolderPath("log"), m_base + "log/");
    EXPECT_TRUE(fs::is_directory(m_base + "log"));
    // The stored value has no trailing slash, but the returned path has one.
    EXPECT_EQ(Stored("log_folder"), m_base + "log");
    EXPECT_TRUE(
        Contains(ReadFileBytes(m_settingsPath), "[FOLDERS]\r\nlog_folder=" + m_base + "log\r\n"));
}

TEST_F(FolderRegistryTest, DefaultsByFolderName) {
    struct Case {
        const char* name;
        std::string key;
        std::string stored;  // and the folder that must exist
    };
    // Each key is the name plus "_folder", backslash kept. In the path, the backslash becomes "/".
    // Some defaults are stored with a trailing slash and some without.
    const Case cases[] = {
        {"etc", "etc_folder", m_base + "etc"},
        {"tmp", "tmp_folder", m_base + "tmp"},
        {"tmp\\tumb", "tmp\\tumb_folder", m_base + "tmp/tumb/"},
        {"data\\docs", "data\\docs_folder", m_base + "data/docs/"},
        {"data\\tfm", "data\\tfm_folder", m_base + "data/tfm/"},
        {"export\\html", "export\\html_folder", m_base + "export/html"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folders.FolderPath(c.name);
        // The returned path always ends in "/". For example, "etc" is stored as m_base+"etc" and
        // returned as m_base+"etc/".
        EXPECT_EQ(path, c.stored.back() == '/' ? c.stored : c.stored + "/");
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_EQ(Stored(c.key), c.stored);
        // The key must appear as its own CRLF-terminated line in the written file.
        EXPECT_TRUE(
            Contains(ReadFileBytes(m_settingsPath), "\r\n" + c.key + "=" + c.stored + "\r\n"));
    }
}

TEST_F(FolderRegistryTest, NewThumbnailFolderGetsItsOwnSubFolder) {
    Open();
    EXPECT_EQ(m_folders.FolderPath("tmp\\tumb"), m_base + "tmp/tumb/");
    // A new thumbnail folder gets a "tumb" subfolder inside it.
    EXPECT_TRUE(fs::is_directory(m_base + "tmp/tumb/tumb"));
}

TEST_F(FolderRegistryTest, StoredPlaceholderPathIsExpandedAndKept) {
    fs::create_directories(m_appData + "/elsewhere/logs");
    Open("[FOLDERS]\r\nlog_folder=%APPDATA%/elsewhere/logs\r\n");

    // %APPDATA% is expanded in the returned path.
    EXPECT_EQ(m_folders.FolderPath("log"), m_appData + "/elsewhere/logs/");
    // The stored text keeps the placeholder.
    EXPECT_EQ(Stored("log_folder"), "%APPDATA%/elsewhere/logs");
    // A stored folder that exists means no default folder is created.
    EXPECT_FALSE(fs::exists(m_base + "log"));
}

TEST_F(FolderRegistryTest, StoredPathToAMissingFolderIsReplacedByTheDefault) {
    Open("[FOLDERS]\r\nlog_folder=" + m_dir.folder() + "gone/log\r\n");

    EXPECT_EQ(m_folders.FolderPath("log"), m_base + "log/");
    EXPECT_EQ(Stored("log_folder"), m_base + "log");
    // The missing stored folder is not recreated; the default takes its place and is written to
    // the file.
    EXPECT_FALSE(fs::exists(m_dir.folder() + "gone"));
    EXPECT_TRUE(Contains(ReadFileBytes(m_settingsPath), "log_folder=" + m_base + "log\r\n"));
}

TEST_F(FolderRegistryTest, StoredPathWithTrailingSlashIsReturnedAsIs) {
    fs::create_directories(m_dir.folder() + "custom");
    Open("[FOLDERS]\r\nexport_folder=" + m_dir.folder() + "custom/\r\n");
    EXPECT_EQ(m_folders.FolderPath("export"), m_dir.folder() + "custom/");
}

TEST_F(FolderRegistryTest, SetFolderPathAddsTheSlashAndDoesNotFlush) {
    Open();
    // The file is written first, so any change to it later would come from SetFolderPath.
    ASSERT_TRUE(m_store.UpdateFile());
    const std::string onDisk = ReadFileBytes(m_settingsPath);

    m_folders.SetFolderPath("doc", "/opt/doc");
    // A slash is added only when one is missing. An empty path stays empty.
    EXPECT_EQ(Stored("doc_folder"), "/opt/doc/");
    m_folders.SetFolderPath("archive", "/srv/archive/");
    EXPECT_EQ(Stored("archive_folder"), "/srv/archive/");
    m_folders.SetFolderPath("doc", "");
    EXPECT_EQ(Stored("doc_folder"), "");

    // The file bytes are unchanged: SetFolderPath updates the store in memory only.
    EXPECT_EQ(ReadFileBytes(m_settingsPath), onDisk);
}

TEST_F(FolderRegistryTest, CallersSectionIsRestored) {
    Open();
    m_store.SelectSection("FIRMA_SQL");
    m_folders.FolderPath("log");
    // FolderPath and SetFolderPath switch to FOLDERS internally and must give back the section the
    // caller had selected.
    EXPECT_EQ(m_store.CurrentSection(), "FIRMA_SQL");
    m_folders.SetFolderPath("doc", "/opt/doc");
    EXPECT_EQ(m_store.CurrentSection(), "FIRMA_SQL");
    // The folder keys went to FOLDERS, not to the caller's section.
    EXPECT_EQ(m_store.ReadString("FIRMA_SQL", "log_folder", "<missing>"), "<missing>");
}

TEST_F(FolderRegistryTest, LogoFileLooksInTheWorkingFolderFirst) {
    Open();
    const fs::path previous = fs::current_path();
    const fs::path work = m_dir.path() / "work";
    fs::create_directories(work);
    // This changes the process-wide working folder. It is set back at the end, and EXPECT failures
    // do not stop the test before that.
    fs::current_path(work);

    // With no logo in the working folder, the etc folder's logo.jpg is returned, even though that
    // file has not been created.
    EXPECT_EQ(m_folders.LogoFile(), m_base + "etc/logo.jpg");
    WriteFileBytes(work / "logo.jpg", "jpeg");
    // Once logo.jpg exists in the working folder, the bare relative name wins.
    EXPECT_EQ(m_folders.LogoFile(), "logo.jpg");

    fs::current_path(previous);
}

TEST(MkdirSafeTest, LogsTheOutcomeAndReturnsTheCode) {
    TempDir dir;
    WriteFileBytes(dir.path() / "plain", "x");
    struct Case {
        std::string path;
        int code;
    };
    // The rows run in order. The first creates "new", so the second gets EEXIST. A missing parent
    // gives ENOENT, because mkdirsafe creates one level only. A plain file as the parent gives
    // ENOTDIR.
    const Case cases[] = {
        {dir.folder() + "new", 0},
        {dir.folder() + "new", EEXIST},
        {dir.folder() + "missing/deeper", ENOENT},
        {dir.folder() + "plain/below", ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> logged;
        EXPECT_EQ(mkdirsafe(c.path, [&](std::string_view line) { logged.emplace_back(line); }),
                  c.code);
        // Every call, failed or not, logs exactly one line.
        ASSERT_EQ(logged.size(), 1u);
        if (c.code == 0)
            EXPECT_EQ(logged[0], "Oppretter mappen " + c.path);
        else
            EXPECT_EQ(logged[0], "FEIL: [mkdirsafe:" + std::to_string(c.code) +
                                     "] kan ikke opprette mappen " + c.path);
    }
    // The folder created by the first row is still there after the failed calls.
    EXPECT_TRUE(fs::is_directory(dir.folder() + "new"));
}

}  // namespace
}  // namespace tavlesrv
