#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/Environment.h"
#include "settings/IniDocument.h"
#include "base/LogSink.h"
#include "base/ScreenInfo.h"
#include "base/TextCodec.h"

namespace tavlesrv {

// What the store needs from the rest of the program to stamp and seed a file.
struct SettingsContext {
    const Environment* environment = nullptr;  // required
    Clock clock = SystemClock();
    std::function<std::string()> currentUser;  // CREATED_USER / MODIFIED_USER
    std::function<std::string()> loginText;    // CREATED_LOGIN / MODIFIED_LOGIN
    std::string programPath;                   // CREATED_PROGRAM / MODIFIED_PROGRAM
    const ScreenInfo* screens = nullptr;       // null: the headless default
    char timeSeparator = ':';                  // for the clock-time defaults of a new file
    std::function<void()> onFirstRun;          // places the desktop launcher
    LogSink log;                               // failed flushes and unreadable files
    // Reads as always but writes nothing: no flush, no copy of a damaged file, no first-run
    // launcher (a configuration check).
    bool readOnly = false;
};

// The process-wide owner of the settings file: an in-memory copy with typed reads and
// writes on the calling thread's current section, flushed to disk only on request.
// Every operation holds one re-entrant lock; the current section belongs to each thread.
class SettingsStore {
public:
    static constexpr const char* kStandard = "STANDARD";

    explicit SettingsStore(SettingsContext context);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Reads the file whole (an absent file gives an empty store), stamps it, checks the
    // window frame and seeds a new file. Becomes SettingsFile.
    void OpenSettings(const std::string& path);
    // Flushes, then opens SettingsFolder + fileName.
    void SwitchSettingsFile(const std::string& fileName);
    // Forgets the in-memory copy; reads then see an empty store until the next open.
    void CloseSettings();

    void SelectSection(std::string_view section);
    void SelectStandardSection();
    std::string CurrentSection() const;

    std::string GetSetting(std::string_view key) const;
    bool GetSettingBool(std::string_view key) const;
    int GetSettingInt(std::string_view key) const;
    std::string GetSettingPath(std::string_view key) const;
    void PutSetting(std::string_view key, std::string_view value);
    void PutSettingBool(std::string_view key, bool value);
    void PutSettingInt(std::string_view key, int value);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteInteger(std::string_view section, std::string_view key, int value);

    // Writes the whole store to SettingsFile atomically. Returns false (memory unchanged,
    // a "FEIL:" line unless quiet) when the file is read-only or cannot be written.
    bool UpdateFile(bool quiet = false);

    void AddRecentFile(std::string_view section, const std::string& path);
    std::vector<std::string> LoadHistory(std::string_view prefix) const;
    void AddHistory(std::string_view prefix, std::string_view text);

    // Holds the store lock across several operations (re-entrant). Also BasicLockable,
    // so std::lock_guard<SettingsStore> works.
    void LockSettings() const { m_mutex.lock(); }
    void UnlockSettings() const { m_mutex.unlock(); }
    void lock() const { LockSettings(); }
    void unlock() const { UnlockSettings(); }

    std::string SettingsFile() const;
    std::string SettingsFolder() const;
    // Sets both before the first open (the start-up chooses them).
    void SetSettingsFile(const std::string& path);
    // Full path of the running program, as given at construction (never changes).
    const std::string& ProgramPath() const { return m_context.programPath; }

    void SetShutdownPending() { m_shutdownPending.store(true); }
    bool ShutdownPending() const { return m_shutdownPending.load(); }
    // The file is marked read-only (no write permission bit at all).
    bool IsReadOnly() const;

    // The file exists but could not be read, or is not text: it is never written over.
    bool Unreadable() const;
    // The file exists and was read (as text).
    bool FileWasRead() const;
    // A read-only run (SettingsContext::readOnly): the program's files and folders stay as
    // they are.
    bool WritesNothing() const { return m_context.readOnly; }

    // The parsed integer form of a settings value; nullopt-like false when not an integer.
    static bool ParseInteger(std::string_view text, int& result);

    // Whether decoded file text can be settings text: no NUL, and control characters other
    // than tab, CR and LF (DEL included) make up at most one in kMaxControlShare characters.
    // Random or foreign binary bytes fail this on a few dozen bytes already.
    static constexpr std::size_t kMaxControlShare = 50;
    static bool IsSettingsText(std::string_view text);

private:
    const std::string* Find(std::string_view section, std::string_view key) const;
    void StampAndCheck(bool newFile);
    void CheckWindowFrame();
    void Report(const std::string& line) const;
    void SetAsideBadFile(const std::string& path, const std::string& bytes);

    SettingsContext m_context;
    const std::uint64_t m_id;
    mutable std::recursive_mutex m_mutex;
    IniDocument m_document;
    FileEncoding m_encoding = FileEncoding::Windows1252;
    bool m_unreadable = false;  // the file exists but could not be read: never overwrite it
    bool m_fileRead = false;
    bool m_readOnlyReported = false;
    std::string m_settingsFile = "solbrekk.ini";
    std::string m_settingsFolder = "../etc/";
    std::set<std::string> m_seededFiles;
    std::atomic<bool> m_shutdownPending{false};
};

}  // namespace tavlesrv
