/*
 * Tests TSystemInfoForm, a window of labelled fact rows (version, build, program, settings file,
 * OS, SQL server, address, SSL) whose pictures and labels act when clicked. init gives each test a
 * bench with its own folder, a log/ subfolder for a Log with a zero flush interval, and a work
 * folder used as the current folder. MakeWindow builds the form with options whose callbacks only
 * record: they count updater, download and upload calls and keep each launch's argv, folder and
 * the launched file's bytes at that moment. Value and Click find labels by object name. Tests
 * compare label texts, counters, recorded launches and the bench's error list.
 */
#include "ui/tools/TSystemInfoForm.h"

#include <QLabel>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/LogHook.h"
#include "base/SystemInfo.h"
#include "base/Version.h"
#include "tests/support/NetworkAdapters.h"
#include "tests/ui/DialogTestBench.h"

using tavlesrv::Log;
using tavlesrv::TSystemInfoForm;
using tavlesrv::test::DialogTestBench;
using tavlesrv::test::ReadFileBytes;
using tavlesrv::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// One program start: what it was and what the file it was given held at that moment.
struct Launch {
    std::vector<std::string> argv;
    std::string folder;
    // Left empty when argv's last element is not a regular file. Tests use it to prove a file was
    // written before it was opened.
    std::string fileThen;
};

// Returned by localIP unless a test changes m_address, so every expected address row starts with
// it.
constexpr const char* kAddress = "192.168.1.20";

}  // namespace

class TSystemInfoFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsShowThisMachinesFacts();
    void everyShowRefillsTheRows();
    void addressRowByAdapters_data();
    void addressRowByAdapters();
    void clicksDoWhatTheirTargetSays_data();
    void clicksDoWhatTheirTargetSays();
    void logViewerFromTheCurrentFolder_data();
    void logViewerFromTheCurrentFolder();
    void unwritableSettingsFile_data();
    void unwritableSettingsFile();
    void missingLogFolderLosesNothing();
    void noLogFileToOpen();

private:
    // Defaults to the real kernel folder; addressRowByAdapters passes a folder it builds itself.
    TSystemInfoForm& MakeWindow(std::string classNetFolder = "/sys/class/net");
    // A missing label yields "(no name)" instead of a null dereference, so the failing comparison
    // shows which name was absent.
    QString Value(const char* name) const;
    // Clicks the centre of the named label, failing the check when no such label exists.
    void Click(const char* name);
    std::string LogFile() const { return m_logFolder + "tavlesrv.log"; }

    std::unique_ptr<DialogTestBench> m_bench;
    std::unique_ptr<Log> m_log;
    std::unique_ptr<TSystemInfoForm> m_window;
    std::string m_logFolder;
    std::string m_currentFolder;
    // Restored in init, because one test object serves every test function and
    // everyShowRefillsTheRows changes it.
    std::string m_address = kAddress;
    std::vector<Launch> m_launches;
    int m_updates = 0;
    int m_downloads = 0;
    int m_uploads = 0;
};

// The log folder is created before the Log is built. logFolder is a lambda over m_logFolder, so
// the Log reads the member each time rather than a copy. The START trace written here is what
// clicksDoWhatTheirTargetSays expects to follow later lines in the file.
void TSystemInfoFormTest::init() {
    m_bench = std::make_unique<DialogTestBench>();
    m_logFolder = m_bench->dir.folder() + "log/";
    fs::create_directory(m_logFolder);
    m_currentFolder = m_bench->dir.folder() + "work";
    fs::create_directory(m_currentFolder);
    Log::Options options;
    options.flushInterval = std::chrono::milliseconds(0);
    options.logFolder = [this] { return m_logFolder; };
    m_log = std::make_unique<Log>(options);
    m_log->SetLogToFile(true);
    m_log->MarkStartTrace("START");
    m_address = kAddress;
    // Launches and counters persist on the shared test object, so each test starts them from
    // empty.
    m_launches.clear();
    m_updates = m_downloads = m_uploads = 0;
}

// The window goes first because its options hold a raw pointer to m_log.
void TSystemInfoFormTest::cleanup() {
    m_window.reset();
    m_log.reset();
    m_bench.reset();
}

TSystemInfoForm& TSystemInfoFormTest::MakeWindow(std::string classNetFolder) {
    TSystemInfoForm::Options options;
    options.startUpdater = [this] { ++m_updates; };
    options.downloadSettings = [this] { ++m_downloads; };
    options.uploadSettings = [this] { ++m_uploads; };
    options.log = m_log.get();
    // argv.back() is the file being opened, read now so later writes cannot change what was
    // recorded.
    options.launch = [this](const std::vector<std::string>& argv, const std::string& folder) {
        std::string bytes;
        if (fs::is_regular_file(argv.back())) bytes = ReadFileBytes(argv.back());
        m_launches.push_back({argv, folder, bytes});
    };
    options.currentFolder = m_currentFolder;
    options.classNetFolder = std::move(classNetFolder);
    // Reads m_address at each call, so a later change shows up in the row on the next show.
    options.localIP = [this] { return m_address; };
    // Replaces any earlier window.
    m_window = std::make_unique<TSystemInfoForm>(m_bench->Context(), std::move(options));
    m_window->show();
    return *m_window;
}

QString TSystemInfoFormTest::Value(const char* name) const {
    auto* label = m_window->findChild<QLabel*>(name);
    return label ? label->text() : QString("(no %1)").arg(name);
}

void TSystemInfoFormTest::Click(const char* name) {
    auto* label = m_window->findChild<QLabel*>(name);
    QVERIFY2(label, name);
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
}

// Every row with its caption, the address row with this machine's adapters as the test
// reads them from /sys/class/net itself.
void TSystemInfoFormTest::rowsShowThisMachinesFacts() {
    TSystemInfoForm& window = MakeWindow();
    QCOMPARE(window.HeaderText(), QString("Kvernstad"));
    // The word size in bits, for example 64 with 8-byte pointers; the version row ends with "/"
    // and this number.
    const QString wordSize = QString::number(8 * sizeof(void*));
    const struct {
        const char* name;
        const char* caption;
        QString value;
    } rows[] = {
        {"SystemLAbel", "Version:", QString(tavlesrv::kVersion) + "/" + wordSize},
        {"SystemDatoLabel", "Date:", tavlesrv::kReleaseDate},
        {"SystemBuildt", "Update No .:", tavlesrv::kBuildNumber},
        {"Prog", "Program File:", "/opt/tavlesrv/tavlesrv"},
        {"inifilen", "", QString::fromStdString(m_bench->dir.folder() + "solbrekk.ini")},
        {"WinVersion", "Windows:", QString::fromStdString(tavlesrv::OSVersionText())},
        {"ServerLabel", "SQL server:", "-- not connected --"},
        {"MyIP", "IP:",
         QString(kAddress) + " " +
             QString::fromStdString(tavlesrv::test::AdapterListOfThisMachine())},
        {"SSL_cipher", "SSL:", "-"},
    };
    // Starts at −1 so a first row at y=0 passes. Each later row must lie strictly lower than the
    // one before.
    int top = -1;
    for (const auto& row : rows) {
        QCOMPARE(Value(row.name), row.value);
        // Each caption label is the row's name plus "Caption"; the settings file row's caption is
        // expected empty.
        QCOMPARE(Value(qPrintable(QString(row.name) + "Caption")), QString(row.caption));
        // Top to bottom in this order.
        const int y = window.findChild<QLabel*>(row.name)->y();
        QVERIFY2(y > top, row.name);
        top = y;
    }
    // 06.04.2026 and 3450 as the build sets them.
    QVERIFY(
        QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(tavlesrv::kReleaseDate).hasMatch());
    QVERIFY(QRegularExpression("^\\d+$").match(tavlesrv::kBuildNumber).hasMatch());
    // The texts of the three link labels beside the updater, download and upload pictures.
    for (const auto& [name, caption] :
         {std::pair{"Label7", "Download the latest version of the program"},
          std::pair{"Label1", "Download settings"}, std::pair{"Label10", "Upload settings"}})
        QCOMPARE(Value(name), QString(caption));
}

// Hiding and showing again with a new address and a new settings file must change both rows, so
// the rows are refilled on show, not only when the window is built.
void TSystemInfoFormTest::everyShowRefillsTheRows() {
    TSystemInfoForm& window = MakeWindow();
    window.hide();
    m_address = "10.0.0.7";
    const std::string other = m_bench->dir.folder() + "other.ini";
    m_bench->store->OpenSettings(other);
    window.show();
    QVERIFY(Value("MyIP").startsWith("10.0.0.7 "));
    QCOMPARE(Value("inifilen"), QString::fromStdString(other));
}

// The list of a kernel folder of the test's own: one adapter gives two blanks after the
// address; none leaves the address alone.
void TSystemInfoFormTest::addressRowByAdapters_data() {
    QTest::addColumn<QStringList>("adapters");  // name=address; "lo" is the loopback
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("row");
    // An adapter whose flags are 0x9 (the loopback) is left out. One adapter gives two blanks
    // before its address, and two are joined by one blank with hex digits lower-cased (AA:BB…
    // becomes aa:bb…). With no usable adapter, or no folder, the row is the address and a single
    // blank.
    QTest::newRow("one adapter") << QStringList{"lo=00:00:00:00:00:00", "eth0=00:1a:2b:3c:4d:5e"}
                                 << true << "192.168.1.20  00:1a:2b:3c:4d:5e";
    QTest::newRow("two adapters") << QStringList{"eth0=00:1a:2b:3c:4d:5e",
                                                 "wlan0=AA:BB:CC:DD:EE:FF"}
                                  << true << "192.168.1.20  00:1a:2b:3c:4d:5e aa:bb:cc:dd:ee:ff";
    QTest::newRow("loopback only")
        << QStringList{"lo=00:00:00:00:00:00"} << true << "192.168.1.20 ";
    QTest::newRow("no adapters") << QStringList{} << true << "192.168.1.20 ";
    QTest::newRow("no kernel folder") << QStringList{} << false << "192.168.1.20 ";
}

void TSystemInfoFormTest::addressRowByAdapters() {
    QFETCH(QStringList, adapters);
    QFETCH(bool, folderExists);
    QFETCH(QString, row);
    // In the no-folder case nothing is created, since the adapter list is then empty too.
    const fs::path folder = m_bench->dir.path() / "net";
    if (folderExists) fs::create_directory(folder);
    int index = 1;
    for (const QString& adapter : adapters) {
        const QString name = adapter.section('=', 0, 0);
        const fs::path interface = folder / name.toStdString();
        fs::create_directory(interface);
        // Writes the same per-interface files the kernel folder holds: ifindex counted from 1,
        // flags 0x9 for lo and 0x1003 otherwise, and the hardware address, each ending in a
        // newline.
        WriteFileBytes(interface / "ifindex", std::to_string(index++) + "\n");
        WriteFileBytes(interface / "flags", name == "lo" ? "0x9\n" : "0x1003\n");
        WriteFileBytes(interface / "address", adapter.section('=', 1).toStdString() + "\n");
    }
    MakeWindow(folder.string());
    QCOMPARE(Value("MyIP"), row);
}

// What each picture, caption and row does when clicked; a file is opened only once it has
// been written (the opener records what the file held when it was started).
void TSystemInfoFormTest::clicksDoWhatTheirTargetSays_data() {
    // ProgCaption is listed under nothing although the Prog value opens the log: only the value
    // label acts, not its caption.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("does");
    QTest::newRow("web site picture") << "Image4"
                                      << "site";
    for (const char* name : {"Image6", "Label7"}) QTest::newRow(name) << name << "update";
    for (const char* name : {"Image1", "Label1"}) QTest::newRow(name) << name << "download";
    for (const char* name : {"Image2", "Label10"}) QTest::newRow(name) << name << "upload";
    QTest::newRow("settings file row") << "inifilen"
                                       << "settings";
    for (const char* name : {"Prog", "WinVersion", "ServerLabel", "MyIP"})
        QTest::newRow(name) << name << "log";
    for (const char* name :
         {"SystemLAbel", "SystemDatoLabel", "SystemBuildt", "SSL_cipher", "Image3", "ProgCaption"})
        QTest::newRow(name) << name << "nothing";
}

void TSystemInfoFormTest::clicksDoWhatTheirTargetSays() {
    QFETCH(QString, target);
    QFETCH(QString, does);
    MakeWindow();
    // The setting and the log line are written just before the click, so the recorded file
    // contents show whether the form saved the settings and flushed the log before opening either.
    m_bench->store->PutSetting("NotYetWritten", "1");
    m_log->LogLine("before the click");
    const std::string settingsFile = m_bench->store->SettingsFile();
    Click(qPrintable(target));

    QCOMPARE(m_updates, does == "update" ? 1 : 0);
    QCOMPARE(m_downloads, does == "download" ? 1 : 0);
    QCOMPARE(m_uploads, does == "upload" ? 1 : 0);
    // No target may raise an error box.
    QVERIFY(m_bench->errors.isEmpty());
    // Expected argv per kind: the web site, the settings file or the log file through xdg-open,
    // and no launch for the rest.
    const std::vector<std::string> opened =
        does == "site"       ? std::vector<std::string>{"xdg-open", "https://www.solbrekk.no/"}
        : does == "settings" ? std::vector<std::string>{"xdg-open", settingsFile}
        : does == "log"      ? std::vector<std::string>{"xdg-open", LogFile()}
                             : std::vector<std::string>{};
    QCOMPARE(m_launches.size(), opened.empty() ? std::size_t{0} : std::size_t{1});
    if (opened.empty()) return;
    QCOMPARE(m_launches[0].argv, opened);
    if (does == "settings")
        QVERIFY(m_launches[0].fileThen.find("NotYetWritten=1\r\n") != std::string::npos);
    if (does == "log") {
        const std::string& log = m_launches[0].fileThen;
        QVERIFY(log.find(" before the click\r\n") != std::string::npos);
        // The start trace comes last, once the earlier lines are in.
        QVERIFY(log.find(" before the click\r\n") < log.find(" LOGSTRING:  START: "));
        // Opening the log is also recorded in the settings, under section log, key SISTEFIL1.
        QCOMPARE(m_bench->store->ReadString("log", "SISTEFIL1", ""), LogFile());
    }
}

// The package's log viewer is run, with the log as its argument, only when a program of
// that name lies in the current folder.
void TSystemInfoFormTest::logViewerFromTheCurrentFolder_data() {
    QTest::addColumn<QString>("present");
    QTest::addColumn<bool>("viewer");
    QTest::newRow("none") << "none" << false;
    QTest::newRow("a program") << "program" << true;
    QTest::newRow("a file that cannot run") << "file" << false;
    QTest::newRow("a folder of that name") << "folder" << false;
}

void TSystemInfoFormTest::logViewerFromTheCurrentFolder() {
    QFETCH(QString, present);
    QFETCH(bool, viewer);
    // Covers an executable script, a readable but non-executable file and a directory, all under
    // the viewer's name in the current folder. Only the first is run directly, with the current
    // folder as its working folder; the others fall back to xdg-open.
    const fs::path program = fs::path(m_currentFolder) / "loggviser";
    if (present == "program" || present == "file") {
        WriteFileBytes(program, "#!/bin/sh\n");
        fs::permissions(program,
                        present == "program" ? fs::perms::owner_all : fs::perms::owner_read);
    }
    if (present == "folder") fs::create_directory(program);
    MakeWindow();
    Click("Prog");
    QCOMPARE(m_launches.size(), std::size_t{1});
    if (viewer) {
        QCOMPARE(m_launches[0].argv, (std::vector<std::string>{program.string(), LogFile()}));
        QCOMPARE(m_launches[0].folder, m_currentFolder);
    } else {
        QCOMPARE(m_launches[0].argv, (std::vector<std::string>{"xdg-open", LogFile()}));
    }
    // In both branches the log was already flushed when the launch happened.
    QVERIFY(m_launches[0].fileThen.find("LOGSTRING:") != std::string::npos);
}

// A settings file that cannot be written: an error box naming it, the settings kept in
// memory; a file that exists is opened as it is, a missing one not at all.
void TSystemInfoFormTest::unwritableSettingsFile_data() {
    QTest::addColumn<bool>("readOnly");  // else: its folder is gone
    QTest::newRow("marked read-only") << true;
    QTest::newRow("folder gone") << false;
}

// Read-only keeps the file but lets only owner and group read it. Otherwise the settings are
// reopened at a path whose folder does not exist.
void TSystemInfoFormTest::unwritableSettingsFile() {
    QFETCH(bool, readOnly);
    std::string file = m_bench->store->SettingsFile();
    if (readOnly) {
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    } else {
        file = m_bench->dir.folder() + "gone/solbrekk.ini";
        m_bench->store->OpenSettings(file);
    }
    // Only the read-only file exists to be read beforehand.
    const std::string before = readOnly ? ReadFileBytes(file) : std::string();
    MakeWindow();
    m_bench->store->PutSetting("NotYetWritten", "1");
    Click("inifilen");
    QCOMPARE(m_bench->errors.size(), 1);
    QVERIFY2(m_bench->errors[0].contains(QString::fromStdString(file)),
             qPrintable(m_bench->errors[0]));
    // The failed save leaves the value in memory. The read-only file stays unchanged and is still
    // opened; the missing one is not created and not opened. The window stays up in both cases.
    QCOMPARE(m_bench->Setting("NotYetWritten"), QString("1"));
    if (readOnly) {
        QCOMPARE(ReadFileBytes(file), before);
        QCOMPARE(m_launches.size(), std::size_t{1});
        QCOMPARE(m_launches[0].argv, (std::vector<std::string>{"xdg-open", file}));
    } else {
        QVERIFY(!fs::exists(file));
        QVERIFY(m_launches.empty());
    }
    QVERIFY(m_window->isVisible());
}

// The log folder removed while the program runs: an error box, nothing opened or recorded,
// and the lines wait; once the folder is back the next click writes them all.
void TSystemInfoFormTest::missingLogFolderLosesNothing() {
    MakeWindow();
    m_log->LogLine("written while the folder is gone");
    // The line is logged before the folder is removed, so it is still held in memory when the
    // click tries to write it.
    fs::remove_all(m_logFolder);
    Click("MyIP");
    QCOMPARE(m_bench->errors.size(), 1);
    QVERIFY2(m_bench->errors[0].contains(QString::fromStdString(LogFile())),
             qPrintable(m_bench->errors[0]));
    QVERIFY(m_launches.empty());
    // A failed open must not be recorded as the last file.
    QCOMPARE(m_bench->store->ReadString("log", "SISTEFIL1", ""), std::string());
    QVERIFY(m_log->PendingLines() > 0);
    QVERIFY(m_window->isVisible());

    // With the folder back, the next click writes the held line, plus an error line naming the log
    // file whose earlier write failed.
    fs::create_directory(m_logFolder);
    Click("MyIP");
    QCOMPARE(m_launches.size(), std::size_t{1});
    const std::string& log = m_launches[0].fileThen;
    QVERIFY(log.find(" written while the folder is gone\r\n") != std::string::npos);
    QVERIFY(log.find(" FEIL: loggen kunne ikkje skrivast ut til " + LogFile()) !=
            std::string::npos);
}

// Logging to the file off and no file from before: nothing to open, said so; without a
// log at all, the same.
void TSystemInfoFormTest::noLogFileToOpen() {
    // With file logging off and no file already there, the click raises one error naming the
    // expected log path and launches nothing.
    m_log->SetLogToFile(false);
    MakeWindow();
    Click("Prog");
    QCOMPARE(m_bench->errors.size(), 1);
    QVERIFY2(m_bench->errors[0].contains(QString::fromStdString(LogFile())),
             qPrintable(m_bench->errors[0]));
    QVERIFY(m_launches.empty());

    // The window goes before the log for the same raw-pointer reason as in cleanup; the test then
    // checks that no process log remains.
    m_window.reset();
    m_log.reset();
    QCOMPARE(tavlesrv::ProcessLog(), nullptr);
    TSystemInfoForm::Options options;
    options.launch = [this](const std::vector<std::string>& argv, const std::string& folder) {
        m_launches.push_back({argv, folder, {}});
    };
    // Built with only a launch callback, so OpenLog has no log to open and must raise a second
    // error without launching anything.
    TSystemInfoForm window(m_bench->Context(), std::move(options));
    window.OpenLog();
    QCOMPARE(m_bench->errors.size(), 2);
    QVERIFY(m_launches.empty());
}

QTEST_MAIN(TSystemInfoFormTest)
#include "TSystemInfoFormTest.moc"
