/*
 * Prints real jobs through PrintJobs into a CUPS server that the test binary starts itself, then
 * reads the resulting PDF files back with the poppler tools. main builds one PrivateCups before
 * the tests, points CUPS_SERVER at it and leaves it in g_cups. Each PrintToPrinter test skips when
 * that server could not be set up, empties the output folder, prints through a PrinterBench, and
 * waits in Finished for the queue to drain. It then checks page count, size, title and the
 * direction of a drawn line. The last test stops the server and checks what happens with no
 * printer.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPrinter>
#include <QPrinterInfo>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "print/PrintJobs.h"
#include "tests/print/GuiMain.h"
#include "tests/print/PdfTools.h"
#include "tests/print/PrintTestBench.h"

using tavlesrv::PrintJobContext;
using tavlesrv::PrintJobs;
using tavlesrv::test::CommandOutput;
using tavlesrv::test::PdfInfo;
using tavlesrv::test::PdfWords;
using tavlesrv::test::PrintTestBench;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Passed to posix_spawn, so cupsd inherits the test's environment.
extern char** environ;

namespace {

bool PortFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Connections of an earlier server linger in TIME_WAIT; cupsd binds over them too.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful bind means nothing holds the port; the socket is closed again at once, so the
    // port stays free for cupsd.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A CUPS server of the test's own: its configuration and folders in a temporary folder,
// listening on loopback only, with one cups-pdf queue whose files land in out/. The program
// finds it through CUPS_SERVER, as any CUPS client does.
class PrivateCups {
public:
    // Empty when the server and its queue are ready. Otherwise it holds the reason every
    // PrintToPrinter test gives when it skips.
    std::string skipReason;

    PrivateCups() {
        if (::geteuid() != 0) {
            // cupsd runs the cups-pdf backend (mode 0700, owned by root) only as root.
            skipReason = "the cups-pdf backend needs a CUPS server running as root";
            return;
        }
        for (const char* needed : {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf",
                                   "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/sbin/lpadmin"}) {
            if (!fs::exists(needed)) {
                skipReason = std::string(needed) + " is missing (packages cups, printer-driver-cups-pdf)";
                return;
            }
        }
        // The first free port in the range wins; the loop stops as soon as m_port is set.
        for (int candidate = 33232; candidate <= 33239 && m_port == 0; ++candidate)
            if (PortFree(candidate)) m_port = candidate;
        if (m_port == 0) {
            skipReason = "no free port in 33232-33239";
            return;
        }
        char pattern[] = "/tmp/tavlesrv-cups-XXXXXX";
        m_root = ::mkdtemp(pattern);
        // The root gets mode 0755; the folders below are opened to everyone, so cupsd and its
        // backend, running as lp, can write spool, logs and PDF files there.
        fs::permissions(m_root, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
        for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "out"}) {
            fs::create_directories(m_root / sub);
            fs::permissions(m_root / sub, fs::perms::all);
        }
        // The process id in the queue name keeps concurrent runs from sharing a queue or its
        // cups-pdf settings file.
        m_queue = "tavlesrv-test-" + std::to_string(::getpid());
        // Listens on loopback only, and allows every request without authentication, so lpadmin
        // and the print jobs need no credentials.
        WriteText(m_root / "etc/cupsd.conf",
                  "LogLevel warn\nListen 127.0.0.1:" + std::to_string(m_port) +
                      "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        const std::string r = m_root.string();
        WriteText(m_root / "etc/cups-files.conf",
                  "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nCacheDir " + r + "/cache\n" +
                      "StateDir " + r + "/state\nErrorLog " + r + "/log/error_log\nAccessLog " + r +
                      "/log/access_log\nPageLog " + r + "/log/page_log\nTempDir " + r +
                      "/spool/tmp\nSystemGroup root\nUser lp\nGroup lp\n");
        // cups-pdf reads its queue's settings from /etc/cups/cups-pdf-<name>.conf only; the
        // file names this test's queue and is removed with the server.
        m_pdfConf = "/etc/cups/cups-pdf-" + m_queue + ".conf";
        // Out and AnonDirName both point at out/, so every job's PDF lands where Finished looks.
        WriteText(m_pdfConf, "Out " + r + "/out\nAnonDirName " + r + "/out\nLabel 0\nSpool " + r +
                                 "/spool/cups-pdf\nLog " + r + "/log\n");

        const std::string conf = r + "/etc/cupsd.conf";
        const std::string files = r + "/etc/cups-files.conf";
        // -f keeps cupsd in the foreground, so m_pid is the daemon itself and can be signalled and
        // reaped.
        const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
        if (::posix_spawn(&m_pid, "/usr/sbin/cupsd", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            skipReason = "cupsd could not be started";
            m_pid = 0;
            return;
        }
        // Up to 200 polls 50 ms apart, about 10 s, for the scheduler to report it is running.
        for (int i = 0; i < 200 && Lp("lpstat -r").find("is running") == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        // A server that could not take the port has ended; another one may be answering.
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            skipReason = "cupsd ended at start: " + Lp("cat " + r + "/log/error_log");
            return;
        }
        // -E enables the queue and makes it accept jobs; the device URI routes jobs to the
        // cups-pdf backend.
        Lp("lpadmin -p " + m_queue + " -v cups-pdf:/" + m_queue +
           " -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E");
        // Made the default, which the unknown-printer test falls back to.
        Lp("lpadmin -d " + m_queue);
        if (Lp("lpstat -p " + m_queue).find("enabled") == std::string::npos)
            skipReason = "the private CUPS server did not take the queue: " + Lp("lpstat -t");
    }

    // The server is stopped before its folders are removed; the tree is removed with errors
    // ignored, but the cups-pdf file with the throwing form of remove.
    ~PrivateCups() {
        Stop();
        if (!m_pdfConf.empty()) fs::remove(m_pdfConf);
        std::error_code ignored;
        if (!m_root.empty()) fs::remove_all(m_root, ignored);
    }

    // Sets m_pid to 0, so a second call, as from the destructor after the no-printer test, does
    // nothing.
    void Stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = 0;
        }
    }

    // Without a server of its own, a port where nothing listens.
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_port ? m_port : 33239); }
    const std::string& Queue() const { return m_queue; }
    fs::path Out() const { return m_root / "out"; }

    // A CUPS command against this server.
    std::string Lp(const std::string& command) const {
        // CUPS_SERVER is set for this one command; stderr is merged in, so failure text comes back
        // too.
        return CommandOutput("CUPS_SERVER=" + Server() + " " + command + " 2>&1");
    }

    // Waits until every job has left the queue and returns the PDF files written so far.
    std::vector<fs::path> Finished(std::size_t atLeast) const {
        // Up to 600 polls 50 ms apart, about 30 s. The loop stops once at least atLeast PDF files
        // exist and lpstat -o lists no jobs; on timeout it returns whatever was found.
        std::vector<fs::path> files;
        for (int i = 0; i < 600; ++i) {
            files.clear();
            for (const auto& entry : fs::directory_iterator(Out()))
                if (entry.path().extension() == ".pdf") files.push_back(entry.path());
            if (files.size() >= atLeast && Lp("lpstat -o").empty()) break;
            std::this_thread::sleep_for(50ms);
        }
        // Sorted by path, so the order does not depend on the directory listing.
        std::sort(files.begin(), files.end());
        return files;
    }

    void ClearOut() const {
        for (const auto& entry : fs::directory_iterator(Out())) fs::remove(entry.path());
    }

private:
    int m_port = 0;
    pid_t m_pid = 0;
    fs::path m_root;
    std::string m_queue;
    std::string m_pdfConf;
};

PrivateCups* g_cups = nullptr;

// The spooled file's text is glyph drawings that cannot be read back as words, so the jobs
// below draw one long line: on an upright page it runs across the paper; a landscape page is
// turned onto the portrait paper, where the line runs up and down.
enum class LineRuns { Across, UpAndDown, Unknown };
// Renders page 1 at 20 dpi and finds the box around all pixels darker than 128. Across means the
// box is more than five times as wide as it is tall, UpAndDown the reverse; a box 100 pixels wide
// and 2 tall gives 99 > 10, Across. A blank page or a squarish box is Unknown.
LineRuns FirstPageLine(const fs::path& file, const fs::path& scratch) {
    const QImage page = tavlesrv::test::RenderPage(file, 1, 20, (scratch / "line").string());
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            if (row[x] >= 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return LineRuns::Unknown;
    if (right - left > 5 * (bottom - top + 1)) return LineRuns::Across;
    if (bottom - top > 5 * (right - left + 1)) return LineRuns::UpAndDown;
    return LineRuns::Unknown;
}

struct PrinterBench : PrintTestBench {
    // direct stores 1 under Skriver_VisDialog and false stores 0; the tests built with false
    // expect the dialog callback to run once.
    explicit PrinterBench(bool direct = true) {
        store->PutSettingInt("Skriver_VisDialog", direct ? 1 : 0);
        store->PutSetting("DefaultPrinterName", g_cups->Queue());
        // Log lines go to bench.log and messages to bench.messages. The dialog callback counts
        // each call and defers to dialog when one is set, otherwise it accepts.
        jobs = std::make_unique<PrintJobs>(PrintJobContext{
            *store, *engine, [this](std::string_view line) { log << QString::fromUtf8(line.data(), line.size()); },
            [this](const std::string& text) { messages << QString::fromStdString(text); },
            [this](QPrinter& printer) {
                ++dialogs;
                if (dialog) return dialog(printer);
                return true;
            },
            nullptr, nullptr});
    }
    std::unique_ptr<PrintJobs> jobs;
    int dialogs = 0;
    std::function<bool(QPrinter&)> dialog;
};

class PrintToPrinter : public testing::Test {
protected:
    void SetUp() override {
        if (!g_cups->skipReason.empty()) GTEST_SKIP() << g_cups->skipReason;
        // Emptied first, so Finished counts only this test's files.
        g_cups->ClearOut();
    }
};

}  // namespace

TEST_F(PrintToPrinter, DirectPrintOfTheTestPrintout) {
    PrinterBench bench;
    bench.store->PutSetting("Firma_Navn", "Fjordbakst AS");
    bench.engine->SetJobName("TEST");
    bench.engine->UseTestPrintout();
    bench.jobs->PrintToPrinter();

    const std::string q = g_cups->Queue();
    // The exact log lines of a direct print: job, queue, rotation, then landscape orientation.
    EXPECT_EQ(bench.log, (QStringList{"PRINT: Skriver ut TEST", QString::fromStdString("PRINT: Setter WinSpool til " + q),
                                      "PRINT: Setter rotering", "PRINT: Direkte utskrift, Orientering=Landskap"}));
    EXPECT_EQ(bench.dialogs, 0);
    const auto files = g_cups->Finished(1);
    ASSERT_EQ(files.size(), 1u);
    auto info = PdfInfo(files[0]);
    EXPECT_EQ(info["Title"], "(TEST)");  // the job title, as cups-pdf writes it
    // The test printout gives six A4 pages.
    EXPECT_EQ(info["Pages"], "6");
    EXPECT_EQ(info["Page size"], "595 x 842 pts (A4)");
    // After printing, the job name is cleared and the engine no longer draws to a device.
    EXPECT_TRUE(bench.engine->JobName().isEmpty());
    EXPECT_FALSE(bench.engine->DeviceOutput());
}

TEST_F(PrintToPrinter, LandscapeFromTheSetting) {
    PrinterBench bench;
    bench.store->PutSettingBool("RotatedView", true);
    bench.engine->SetJobName("Liggjande");
    bench.engine->SetPrintProcedure([&] {
        bench.engine->SetPenWidth(2);
        bench.engine->DrawLine(10, 10, 150, 0);
    });
    bench.jobs->PrintToPrinter();
    // The stored setting turns the job to landscape, yet the paper stays portrait A4, so the line
    // runs up and down on the page.
    EXPECT_TRUE(bench.engine->Landscape());
    const auto files = g_cups->Finished(1);
    ASSERT_EQ(files.size(), 1u);
    const auto info = PdfInfo(files[0]);
    EXPECT_EQ(info.at("Page size"), "595 x 842 pts (A4)");
    EXPECT_EQ(info.at("Title"), "(Liggjande)");
    EXPECT_EQ(FirstPageLine(files[0], bench.dir.path()), LineRuns::UpAndDown);
}

TEST_F(PrintToPrinter, CopiesFromTheDialogAreDocumentsOfTheirOwn) {
    PrinterBench bench(false);
    bench.dialog = [](QPrinter& printer) {
        printer.setCopyCount(2);
        return true;
    };
    std::vector<int> pages;
    bench.engine->SetJobName("Kopiar");
    bench.engine->SetPrintProcedure([&] {
        pages.push_back(bench.engine->PageNumber());
        bench.engine->SetPenWidth(2);
        bench.engine->DrawLine(10, 10, 150, 0);
        bench.engine->NewPage();
        pages.push_back(bench.engine->PageNumber());
        bench.engine->PrintAt(10, 10, "Side");
    });
    bench.jobs->PrintToPrinter();
    EXPECT_EQ(bench.dialogs, 1);
    // Printing through the dialog leaves out the direct-print log line.
    EXPECT_FALSE(bench.log.contains("PRINT: Direkte utskrift, Orientering=Landskap"));
    // The page count goes on from where the first copy left it.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 2, 3}));
    // Two copies from the dialog give two separate PDF files, each with both pages, upright.
    const auto files = g_cups->Finished(2);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        const auto info = PdfInfo(file);
        EXPECT_EQ(info.at("Pages"), "2");
        EXPECT_EQ(info.at("Title"), "(Kopiar)");
        EXPECT_EQ(FirstPageLine(file, bench.dir.path()), LineRuns::Across);
    }
}

TEST_F(PrintToPrinter, CancelledDialogPrintsNothing) {
    PrinterBench bench(false);
    bench.dialog = [](QPrinter&) { return false; };
    // The job list before, compared after the print, shows that the cancelled dialog sent no job.
    const std::string jobsBefore = g_cups->Lp("lpstat -W all -o");
    bool called = false;
    bench.engine->SetJobName("Avbrote");
    bench.engine->SetPrintProcedure([&] { called = true; });
    bench.jobs->PrintToPrinter();
    EXPECT_FALSE(called);
    EXPECT_EQ(bench.engine->JobName(), "Avbrote");  // the job stays as it was
    EXPECT_EQ(g_cups->Lp("lpstat -W all -o"), jobsBefore);
}

TEST_F(PrintToPrinter, UnknownPrinterFallsBackToTheDefault) {
    PrinterBench bench;
    bench.store->PutSetting("DefaultPrinterName", "Finst ikkje");
    bench.engine->SetJobName("Standard");
    bench.engine->SetPrintProcedure([&] { bench.engine->PrintAt(10, 10, "Standardskrivar"); });
    bench.jobs->PrintToPrinter();
    EXPECT_TRUE(bench.log.contains("PRINT: Setter WinSpool til Finst ikkje"));
    // The unknown name is tried and logged as failing, and the job still reaches the default queue
    // made by lpadmin -d.
    EXPECT_TRUE(bench.log.contains("PRINT: Kan ikke sette printer til Finst ikkje"));
    ASSERT_EQ(g_cups->Finished(1).size(), 1u);
}

// Needs no server: it stops the private one (or none was started and the program points at a
// port where nothing listens).
TEST(PrintToNoPrinter, NoPrintServerIsReportedAndNothingBreaks) {
    // Stop leaves the server down for the rest of the run. This test is registered after the
    // PrintToPrinter tests, which gtest runs first unless the order is shuffled.
    g_cups->Stop();
    PrinterBench bench;
    bool called = false;
    bench.engine->SetJobName("Ingen");
    bench.engine->SetPrintProcedure([&] { called = true; });
    bench.jobs->PrintToPrinter();
    EXPECT_FALSE(called);
    // With no server, the user gets one message, the print procedure never runs, and the last log
    // line names the job that was not printed.
    EXPECT_EQ(bench.messages, QStringList{"No printer is available"});
    ASSERT_FALSE(bench.log.isEmpty());
    EXPECT_EQ(bench.log.back(), "FEIL: PRINT: Fann ingen skrivar, Ingen er ikkje skriven ut");
    EXPECT_FALSE(bench.engine->DeviceOutput());
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Listing the tests needs no server.
    bool listing = false;
    // With --gtest_list_tests, no server is started, so g_cups stays null; no test body runs then.
    for (int i = 1; i < argc; ++i) listing |= std::string(argv[i]) == "--gtest_list_tests";
    std::optional<PrivateCups> cups;
    if (!listing) cups.emplace();
    g_cups = cups ? &*cups : nullptr;
    // Before the first CUPS call: the client library reads it once.
    if (cups) ::setenv("CUPS_SERVER", cups->Server().c_str(), 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The return value is taken before the locals go; the application object is destroyed first,
    // then cups, which stops the server and removes its folders.
    return RUN_ALL_TESTS();
}
