/*
 * Keeps the package's settings in an IniDocument loaded from one file and writes it back
 * atomically, guarding access with a re-entrant mutex. OpenSettings reads and decodes the file and
 * sets aside damaged content; StampAndCheck then records stamps, repairs an off-screen window
 * frame and seeds first-run defaults. UpdateFile flushes unless the run is read-only, the file was
 * unreadable or its mode forbids writing. The Get/Put family works on a current section kept per
 * thread and store id, while Read/Write name their section.
 */
#include "settings/SettingsStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/FileIO.h"
#include "base/Version.h"
#include "settings/FirstRunDefaults.h"
#include "settings/SettingsSectionGuard.h"

namespace tavlesrv {

namespace fs = std::filesystem;

namespace {

// Ids start at 1 and are never reused within a process, which SectionOfThread relies on.
std::atomic<std::uint64_t> g_nextStoreId{1};

// The current section of each thread, per store (stores are told apart by id, never by
// address, so a new store never inherits a dead one's entry).
struct ThreadSection {
    std::uint64_t storeId;
    std::string section;
};
thread_local std::vector<ThreadSection> t_sections;

// A thread that has not yet selected a section for this store starts in kStandard.
std::string& SectionOfThread(std::uint64_t storeId) {
    for (ThreadSection& entry : t_sections)
        if (entry.storeId == storeId) return entry.section;
    t_sections.push_back({storeId, SettingsStore::kStandard});
    return t_sections.back().section;
}

// The file holds scrambled passwords (and the mail setup's SMTP password in plain): a new
// file is the owner's alone; an existing one keeps the mode it was given.
constexpr unsigned kNewSettingsMode = 0600;

// The order matches the values array in StampAndCheck: each key takes the value at the same index.
const char* const kStampKeys[] = {"TIME",       "NAME",  "PROGRAM", "USER",
                                  "INIVERSION", "BUILD", "LOGIN"};

std::string FolderOf(const std::string& path) {
    // The folder keeps its trailing slash; a bare file name gives "./".
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

SettingsStore::SettingsStore(SettingsContext context)
    : m_context(std::move(context)), m_id(g_nextStoreId.fetch_add(1)) {}

SettingsStore::~SettingsStore() = default;

void SettingsStore::Report(const std::string& line) const {
    if (m_context.log) m_context.log(line);
}

bool SettingsStore::ParseInteger(std::string_view text, int& result) {
    // Example: "0x1F" gives 31 and "0xFFFFFFFF" gives -1 through the conversion of the 32-bit
    // value; a ninth hex digit fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Hexadecimal of up to 32 bits; 0xFFFFFFFF reads as -1 as the package always did.
        const std::string_view digits = text.substr(2);
        if (digits.size() > 8) return false;
        std::uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (error != std::errc() || end != digits.data() + digits.size()) return false;
        result = static_cast<int>(value);
        return true;
    }
    // One leading '+' is removed, because from_chars rejects it; "++5", trailing text, blanks or a
    // value outside int all fail and leave result untouched.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    result = value;
    return true;
}

// Every caller takes m_mutex first; the pointer is valid only until the document next changes.
const std::string* SettingsStore::Find(std::string_view section, std::string_view key) const {
    return m_document.Find(section, key);
}

void SettingsStore::SetSettingsFile(const std::string& path) {
    // The file name and its folder change together under the lock.
    std::lock_guard lock(m_mutex);
    m_settingsFile = path;
    m_settingsFolder = FolderOf(path);
}

std::string SettingsStore::SettingsFile() const {
    std::lock_guard lock(m_mutex);
    return m_settingsFile;
}

std::string SettingsStore::SettingsFolder() const {
    std::lock_guard lock(m_mutex);
    return m_settingsFolder;
}

void SettingsStore::OpenSettings(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_settingsFile = path;
    m_settingsFolder = FolderOf(path);
    // A reopen clears the previous file's flags so its failures do not carry over.
    m_readOnlyReported = false;
    m_unreadable = false;

    std::string bytes;
    const std::error_code error = ReadWholeFile(path, bytes);
    // A missing file, or a missing folder on its path, counts as new; any other read error means
    // an existing file could not be read.
    bool exists =
        error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
    if (error && exists) {
        // A file we cannot read must not be replaced by an empty one on the next flush.
        m_unreadable = true;
        Report("FEIL: kan ikke lese innstillingsfilen " + path + "  (" +
               std::to_string(error.value()) + ")");
    }
    // Detection also runs after a failed read, when the bytes are empty.
    m_encoding = DetectEncoding(bytes);
    std::string text = DecodeFile(bytes, m_encoding);
    m_fileRead = !error;
    // Text read without error but failing IsSettingsText is handled as a new file: a read-only run
    // only marks it unreadable so no flush touches it; otherwise its bytes are first copied aside.
    if (!error && !IsSettingsText(text)) {
        // A damaged or foreign file: keep its bytes aside before anything overwrites it, and
        // go on as with a new file.
        m_fileRead = false;
        if (m_context.readOnly) {
            m_unreadable = true;
            Report("FEIL: innstillingsfilen " + path + " er ikke lesbar tekst (binært innhold)");
        } else {
            SetAsideBadFile(path, bytes);
        }
        text.clear();
        // A replaced file is written in Windows-1252 from then on.
        m_encoding = FileEncoding::Windows1252;
        exists = false;
    }
    m_document = IniDocument::Parse(text);
    // With exists false, StampAndCheck seeds the first-run defaults.
    StampAndCheck(!exists);
}

bool SettingsStore::IsSettingsText(std::string_view text) {
    std::size_t characters = 0;
    std::size_t controls = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A NUL byte rejects the text outright.
        if (byte == 0) return false;
        if ((byte & 0xC0) != 0x80) ++characters;  // UTF-8: count lead bytes only
        if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F)
            ++controls;
    }
    // Example: 3 control characters need at least 3 × kMaxControlShare counted characters; tab, CR
    // and LF are not controls, and a multi-byte UTF-8 character counts once.
    return controls * kMaxControlShare <= characters;
}

void SettingsStore::SetAsideBadFile(const std::string& path, const std::string& bytes) {
    const auto reportCopy = [&](const std::string& copy) {
        Report("FEIL: innstillingsfilen " + path +
               " er ikke lesbar tekst (binært innhold); den er tatt vare på som " + copy +
               ", og programmet går videre med standardverdier");
    };
    // Once per damaged content: an earlier run that could not replace the file (read-only)
    // has kept these very bytes already.
    const fs::path file(path);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + ".bad-";
    std::error_code error;
    // A folder that cannot be listed ends the search quietly and leads to a new copy.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code sizeError;
        // Only files with the same prefix and the same size are read and compared byte for byte.
        if (!name.starts_with(prefix) || it->file_size(sizeError) != bytes.size() || sizeError)
            continue;
        std::string kept;
        if (!ReadWholeFile(it->path().string(), kept) && kept == bytes) {
            reportCopy(it->path().string());
            return;
        }
    }

    const DateTime now = m_context.clock();
    char stamp[32];
    // The stamp orders copies by time; the retry loop adds "-2" up to "-99" when copies fall in
    // the same second.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    const std::string base = path + ".bad-" + stamp;
    std::string copy = base;
    // The copy may hold scrambled passwords like the file itself.
    std::error_code copyError = WriteNewFile(copy, bytes, kNewSettingsMode);
    // Only file_exists leads to a retry; any other error, or the last attempt failing, leaves
    // copyError set.
    for (int attempt = 2; copyError == std::errc::file_exists && attempt < 100; ++attempt) {
        copy = base + "-" + std::to_string(attempt);
        copyError = WriteNewFile(copy, bytes, kNewSettingsMode);
    }
    if (copyError) {
        // Without a copy the file must stay as it is.
        m_unreadable = true;
        Report("FEIL: innstillingsfilen " + path +
               " er ikke lesbar tekst (binært innhold), og kopien " + copy +
               " kunne ikke lages  (" + std::to_string(copyError.value()) +
               "); filen blir ikke overskrevet");
        return;
    }
    reportCopy(copy);
}

void SettingsStore::StampAndCheck(bool newFile) {
    {
        const SettingsSectionGuard section(*this, "INI_SELF");
        // Each value must stay at the index of its key in kStampKeys.
        const std::string values[] = {
            FormatDateTime(m_context.clock()),
            m_settingsFile,
            m_context.programPath,
            m_context.currentUser ? m_context.currentUser() : std::string(),
            std::string(kVersion) + "/64",
            kBuildNumber,
            m_context.loginText ? m_context.loginText() : std::string()};
        const auto stamp = [&](const char* group) {
            for (std::size_t i = 0; i < std::size(kStampKeys); ++i)
                PutSetting(std::string(group) + kStampKeys[i], values[i]);
        };
        // The stored value, even while a shutdown is pending: a reopen must not restamp CREATED_.
        if (ReadString("INI_SELF", "MODIFIED_TIME", "").empty()) stamp("CREATED_");
        // MODIFIED_ stamps are rewritten on every open, so each open changes the document.
        stamp("MODIFIED_");
    }
    // An opened file is read and seeded from the standard section.
    SelectStandardSection();
    CheckWindowFrame();

    // m_seededFiles remembers every path seeded during this store's life, so a path is seeded and
    // onFirstRun called at most once per store.
    if (newFile && m_seededFiles.insert(m_settingsFile).second) {
        for (const SettingDefault& setting : FirstRunDefaults(m_context.timeSeparator))
            PutSetting(setting.key, setting.value);
        // The defaults are put into memory even when onFirstRun is skipped for a pending shutdown
        // or a read-only run.
        if (!ShutdownPending() && !m_context.readOnly && m_context.onFirstRun)
            m_context.onFirstRun();
    }
}

void SettingsStore::CheckWindowFrame() {
    const ScreenInfo fallback;
    // Without screens in the context, a default-constructed ScreenInfo is used.
    const ScreenInfo& screens = m_context.screens ? *m_context.screens : fallback;
    const ScreenRect desktop = VirtualDesktop(screens);
    const int left = GetSettingInt("WinFrameLeft");
    const int top = GetSettingInt("WinFrameTop");
    const int width = GetSettingInt("WinFrameWidth");
    const int height = GetSettingInt("WinFrameHeight");
    // The frame must be at least 800x600 and start inside the desktop with room for that minimum;
    // on a desktop 1920 wide, left may be at most 1120. Missing keys read 0 and fail the size
    // test.
    const bool fits = height >= 600 && width >= 800 && top >= desktop.top && left >= desktop.left &&
                      top <= desktop.height - 600 && left <= desktop.width - 800;
    if (fits) return;
    const ScreenRect work = screens.PrimaryWorkArea();
    // Otherwise the frame is reset to the primary work area's size at 0,0.
    PutSettingInt("WinFrameLeft", 0);
    PutSettingInt("WinFrameHeight", work.height);
    PutSettingInt("WinFrameTop", 0);
    PutSettingInt("WinFrameWidth", work.width);
}

void SettingsStore::SwitchSettingsFile(const std::string& fileName) {
    // The lock spans flush, close and open, so no other thread sees the store between files; the
    // new name is resolved in the current file's folder.
    std::lock_guard lock(m_mutex);
    UpdateFile();
    CloseSettings();
    OpenSettings(m_settingsFolder + fileName);
}

void SettingsStore::CloseSettings() {
    std::lock_guard lock(m_mutex);
    m_document = IniDocument();
}

bool SettingsStore::IsReadOnly() const {
    std::lock_guard lock(m_mutex);
    struct stat info {};
    // A file that does not exist is not read-only, so a new file can still be created.
    if (::stat(m_settingsFile.c_str(), &info) != 0) return false;
    // The mode bits, not access(): root may write anything, but a file an administrator
    // marked read-only must stay as it is.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SettingsStore::UpdateFile(bool quiet) {
    std::lock_guard lock(m_mutex);
    if (m_context.readOnly) return false;
    if (m_unreadable) {
        if (!quiet)
            Report("FEIL: innstillingsfilen " + m_settingsFile +
                   " kunne ikke leses og blir ikke overskrevet");
        return false;
    }
    if (IsReadOnly()) {
        if (!quiet && !m_readOnlyReported)
            Report("FEIL: innstillingsfilen " + m_settingsFile +
                   " er skrivebeskyttet og blir ikke lagret");
        // Set even when quiet, so a later non-quiet attempt does not report it again.
        m_readOnlyReported = true;
        return false;
    }
    // The text is encoded back into the encoding found on open; kNewSettingsMode is passed for the
    // case of a file that does not exist yet.
    const std::error_code error =
        WriteFileAtomically(m_settingsFile, EncodeFile(m_document.Serialize(), m_encoding),
                            Durability::Synced, kNewSettingsMode);
    if (error) {
        if (!quiet)
            Report("FEIL: kan ikke skrive innstillingsfilen " + m_settingsFile + "  (" +
                   std::to_string(error.value()) + ")");
        return false;
    }
    return true;
}

bool SettingsStore::Unreadable() const {
    std::lock_guard lock(m_mutex);
    return m_unreadable;
}

bool SettingsStore::FileWasRead() const {
    std::lock_guard lock(m_mutex);
    return m_fileRead;
}

void SettingsStore::SelectSection(std::string_view section) { SectionOfThread(m_id) = section; }

void SettingsStore::SelectStandardSection() { SelectSection(kStandard); }

std::string SettingsStore::CurrentSection() const { return SectionOfThread(m_id); }

std::string SettingsStore::GetSetting(std::string_view key) const {
    // While a shutdown is pending, GetSetting and GetSettingPath return empty; GetSettingInt and
    // GetSettingBool read through ReadInteger and are not affected.
    if (ShutdownPending()) return {};
    const std::string& section = SectionOfThread(m_id);
    std::lock_guard lock(m_mutex);
    const std::string* value = Find(section, key);
    return value ? *value : std::string();
}

// Any non-zero integer is true; a missing key or one that does not parse is false.
bool SettingsStore::GetSettingBool(std::string_view key) const { return GetSettingInt(key) != 0; }

int SettingsStore::GetSettingInt(std::string_view key) const {
    return ReadInteger(SectionOfThread(m_id), key, 0);
}

std::string SettingsStore::GetSettingPath(std::string_view key) const {
    return m_context.environment->expandPlaceholders(GetSetting(key));
}

void SettingsStore::PutSetting(std::string_view key, std::string_view value) {
    WriteString(SectionOfThread(m_id), key, value);
}

void SettingsStore::PutSettingBool(std::string_view key, bool value) {
    PutSetting(key, value ? "1" : "0");
}

void SettingsStore::PutSettingInt(std::string_view key, int value) {
    PutSetting(key, std::to_string(value));
}

std::string SettingsStore::ReadString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    std::lock_guard lock(m_mutex);
    const std::string* value = Find(section, key);
    return value ? *value : std::string(defaultValue);
}

bool SettingsStore::ReadBool(std::string_view section, std::string_view key,
                             bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

int SettingsStore::ReadInteger(std::string_view section, std::string_view key,
                               int defaultValue) const {
    std::lock_guard lock(m_mutex);
    const std::string* value = Find(section, key);
    int result = defaultValue;
    // ParseInteger writes result only on success, so a value that does not parse yields the
    // default.
    if (value && ParseInteger(*value, result)) return result;
    return defaultValue;
}

void SettingsStore::WriteString(std::string_view section, std::string_view key,
                                std::string_view value) {
    std::lock_guard lock(m_mutex);
    m_document.Set(section, key, value);
}

void SettingsStore::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void SettingsStore::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void SettingsStore::AddRecentFile(std::string_view section, const std::string& path) {
    // The guard makes section current so PutSetting writes there. SISTEFIL0 to 8 are read and the
    // path is cleared wherever it appears; the path goes to SISTEFIL1, and the filled slots 0 to 7
    // follow from SISTEFIL2. Example: 1=a, 2=p, 3=b, adding p, gives 1=p, 2=a, 3=b.
    const SettingsSectionGuard guard(*this, section);
    std::string slots[9];
    for (int i = 0; i < 9; ++i) {
        slots[i] = ReadString(section, "SISTEFIL" + std::to_string(i), "");
        if (slots[i] == path) slots[i].clear();
    }
    PutSetting("SISTEFIL1", path);
    int next = 2;
    for (int i = 0; i < 8; ++i)
        if (!slots[i].empty()) PutSetting("SISTEFIL" + std::to_string(next++), slots[i]);
}

std::vector<std::string> SettingsStore::LoadHistory(std::string_view prefix) const {
    std::lock_guard lock(m_mutex);
    const std::string& section = SectionOfThread(m_id);
    std::vector<std::string> history;
    // Keys prefix0 to prefix20 are read in order and empty ones skipped, so the list has at most
    // 21 entries.
    for (int i = 0; i <= 20; ++i) {
        std::string value = ReadString(section, std::string(prefix) + std::to_string(i), "");
        if (!value.empty()) history.push_back(std::move(value));
    }
    return history;
}

void SettingsStore::AddHistory(std::string_view prefix, std::string_view text) {
    if (text.empty()) return;
    // The mutex is re-entrant, so the nested ReadString and PutSetting calls lock it again without
    // deadlock.
    std::lock_guard lock(m_mutex);
    const std::string section = SectionOfThread(m_id);
    const auto key = [&](int i) { return std::string(prefix) + std::to_string(i); };
    const auto value = [&](int i) { return ReadString(section, key(i), ""); };
    // A text already anywhere in the list leaves the list unchanged; it is not moved to the front.
    for (int i = 0; i <= 20; ++i)
        if (value(i) == text) return;
    // Shifting from the top down copies each entry one number up before it is overwritten, and the
    // entry at 20 drops off; with 0=a and 1=b, adding c gives 0=c, 1=a, 2=b.
    for (int i = 20; i >= 1; --i) PutSetting(key(i), value(i - 1));
    PutSetting(key(0), text);
}

}  // namespace tavlesrv
