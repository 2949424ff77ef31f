// Runs the built program as a separate process and checks what it leaves on disk.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/TextCodec.h"
#include "settings/IniDocument.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace tavlesrv {
namespace {

using test::SplitCrLf;

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Every line break is CR LF and the text ends with one.
bool OnlyCrLf(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    }
    return EndsWith(bytes, "\r\n");
}

class ProgramRunTest : public ::testing::Test {
protected:
    ProgramRunTest()
        : m_appData(m_dir.folder() + "appdata"),
          m_profile(m_dir.folder() + "profile"),
          m_work(m_dir.folder() + "work") {
        fs::create_directories(m_work);
        fs::create_directories(m_profile);
        WriteFileBytes(m_work + "/solbrekk.ini", "[STANDARD]\r\nLogToFile=1\r\n");
    }

    ~ProgramRunTest() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // choosePlatform false: no QT_QPA_PLATFORM (and no display), the program picks by itself.
    void Start(bool choosePlatform = true, const std::vector<std::string>& arguments = {}) {
        const std::string program = m_program;
        std::vector<std::string> environment = {
            "APPDATA=" + m_appData,   "USERPROFILE=" + m_profile, "HOME=" + m_profile,
            "USERNAME=testbruker",    "COMPUTERNAME=testmaskin",  "USERDOMAIN=testdomene",
            "TEMP=" + m_dir.folder(),
        };
        if (choosePlatform) environment.push_back("QT_QPA_PLATFORM=offscreen");
        if (const char* path = std::getenv("PATH"))
            environment.push_back(std::string("PATH=") + path);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string work = m_work;
        const int output = ::open(OutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(output, 0);
        const int errors = ::open(ErrorPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(errors, 0);

        m_pid = fork();
        ASSERT_GE(m_pid, 0) << "fork failed: " << errno;
        if (m_pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            if (chdir(work.c_str()) != 0) _exit(126);
            if (dup2(output, STDOUT_FILENO) < 0) _exit(125);
            if (dup2(errors, STDERR_FILENO) < 0) _exit(125);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        ::close(output);
        ::close(errors);
    }

    // Runs the program to its end and returns the wait status.
    int Run(const std::vector<std::string>& arguments) {
        Start(true, arguments);
        int status = 0;
        test::WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; },
                        std::chrono::seconds(60), std::chrono::milliseconds(20));
        m_pid = -1;
        return status;
    }

    // Waits until the program's standard output holds the given text.
    bool WaitForOutput(const std::string& text) {
        return test::WaitUntil(
            [&] { return ReadFileBytes(OutputPath()).find(text) != std::string::npos; },
            std::chrono::seconds(60), std::chrono::milliseconds(50));
    }

    // Waits until the log file holds the given text; false when the program died or the
    // generous deadline passed.
    bool WaitForLog(const std::string& text) {
        bool found = false;
        test::WaitUntil(
            [&] {
                found = ReadFileBytes(LogPath()).find(text) != std::string::npos;
                if (found) return true;
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
                m_pid = -1;
                return true;
            },
            std::chrono::seconds(60), std::chrono::milliseconds(50));
        return found;
    }

    // Sends the signal and returns the wait status.
    int Stop(int signal) {
        kill(m_pid, signal);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

    std::string LogPath() const { return m_appData + "/Solbrekk/log/tavlesrv.log"; }
    std::string IniPath() const { return m_work + "/solbrekk.ini"; }
    std::string OutputPath() const { return m_dir.folder() + "stdout.txt"; }
    std::string ErrorPath() const { return m_dir.folder() + "stderr.txt"; }

    static IniDocument ParseIni(const std::string& path) {
        return IniDocument::Parse(Cp1252ToUtf8(ReadFileBytes(path)));
    }
    static std::string Value(const IniDocument& document, const char* section, const char* key) {
        const std::string* value = document.Find(section, key);
        return value ? *value : "<missing>";
    }

    // The start lines as the program writes them (stamps aside).
    std::vector<std::string> StartTexts() const {
        return {" START: " + fs::canonical(TAVLESRV_BINARY).string(),
                " INIFIL: " + fs::canonical(m_work).string() + "/solbrekk.ini",
                " BRUKER: testbruker"};
    }

    TempDir m_dir;
    std::string m_program = TAVLESRV_BINARY;  // what is started, a link to it in some tests
    std::string m_appData;
    std::string m_profile;
    std::string m_work;
    pid_t m_pid = -1;
};

TEST_F(ProgramRunTest, EndSignalsEndTheRunNormally) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(LogPath());
        Start();
        ASSERT_TRUE(WaitForLog(" BRUKER: ")) << "the program did not start";
        const int status = Stop(signal);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const IniDocument settings = ParseIni(IniPath());
        EXPECT_EQ(Value(settings, "STANDARD", "TemperaryAutoLogon"), "0");
        EXPECT_EQ(Value(settings, "STANDARD", "LogonIniFile"), "localhost.ini");
        EXPECT_EQ(Value(settings, "FOLDERS", "log_folder"), m_appData + "/Solbrekk/log");
        EXPECT_NE(Value(settings, "INI_SELF", "MODIFIED_TIME"), "<missing>");

        const std::string bytes = ReadFileBytes(LogPath());
        EXPECT_TRUE(OnlyCrLf(bytes));
        const std::vector<std::string> lines = SplitCrLf(bytes);
        // Start lines, the SQL unit's start, after working hours its exit line, the trace.
        ASSERT_GE(lines.size(), 5u) << bytes;
        ASSERT_LE(lines.size(), 6u) << bytes;
        const std::vector<std::string> texts = StartTexts();
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(EndsWith(lines[i], texts[i])) << lines[i];
        EXPECT_TRUE(EndsWith(lines[3], " iConnect: Klargjer tilkopling til SQL-tenar")) << lines[3];
        if (lines.size() == 6) {
            EXPECT_TRUE(EndsWith(lines[4], " SQLERROR: iSQLCommand=Nil")) << lines[4];
        }

        // The last line is the start trace with its four marks in order.
        const std::string& trace = lines.back();
        const std::size_t logstring = trace.find(" LOGSTRING:  hs_basic_START: ");
        const std::size_t basicStop = trace.find(" hs_basic_STOP: ");
        const std::size_t regStart = trace.find(" hs_reg_Start: ");
        const std::size_t regStop = trace.find(" hs_reg_Stop: ");
        ASSERT_NE(logstring, std::string::npos) << trace;
        EXPECT_LT(logstring, basicStop);
        EXPECT_LT(basicStop, regStart);
        EXPECT_LT(regStart, regStop);
        EXPECT_NE(regStop, std::string::npos) << trace;
    }
}

// No display and no platform chosen: the window runs offscreen, the listener starts when the
// window shows, its view lines also reach standard output, and SIGHUP ends the run normally.
TEST_F(ProgramRunTest, WithoutADisplayTheWindowRunsOffscreenAndEchoesItsView) {
    WriteFileBytes(m_work + "/solbrekk.ini",
                   "[STANDARD]\r\nLogToFile=1\r\nDoc_HTTP_Server_ENABLED=1\r\n"
                   "Doc_HTTP_Server_IP=127.0.0.1\r\nDoc_HTTP_Server_PORT=0\r\n");
    Start(false);
    ASSERT_TRUE(WaitForLog(" (0) Zodizudaravaren er klar til forespurnader."))
        << "the listener did not start";
    ASSERT_TRUE(WaitForOutput("  (0) Zodizudaravaren er klar til forespurnader."))
        << ReadFileBytes(OutputPath());
    const int status = Stop(SIGHUP);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::vector<std::string> lines = test::SplitLines(ReadFileBytes(OutputPath()));
    const std::vector<std::string> expected = {
        " (0) Legg til binding til IP-adresse 127.0.0.1, port 0", " (0) Startar dokumenttenaren...",
        " (0) Zodizudaravaren er klar til forespurnader."};
    std::vector<std::string> texts;
    for (const std::string& line : lines)
        if (line.size() > 20 && line[19] == ' ' && line[20] == ' ')
            texts.push_back(line.substr(20));
    ASSERT_GE(texts.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), expected);

    // The exit ran: settings stamped, the window's place remembered.
    const IniDocument settings = ParseIni(IniPath());
    EXPECT_EQ(Value(settings, "STANDARD", "LogonIniFile"), "localhost.ini");
    EXPECT_NE(Value(settings, "STANDARD", "fmHTTPServerMain_LEFT"), "<missing>");
}

// The service: a start whose binding is taken leaves no listener, so the run ends after its
// "FEIL:" lines with a failure status that the service manager sees.
TEST_F(ProgramRunTest, HeadlessAStartWithoutAnyBindingEndsWithAFailureStatus) {
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));
    WriteFileBytes(m_work + "/solbrekk.ini",
                   "[STANDARD]\r\nLogToFile=1\r\nDoc_HTTP_Server_ENABLED=1\r\n"
                   "Doc_HTTP_Server_IP=127.0.0.1\r\nDoc_HTTP_Server_PORT=" + port + "\r\n");
    const int status = Run({});
    ::close(taken);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string output = ReadFileBytes(OutputPath());
    EXPECT_NE(output.find("(0) FEIL: "), std::string::npos) << output;
    EXPECT_NE(ReadFileBytes(ErrorPath()).find("tavlesrv: ingen binding kunne opnast"),
              std::string::npos);
    // It ended through the normal exit: the log file holds the failure too.
    EXPECT_NE(ReadFileBytes(LogPath()).find("(0) FEIL: "), std::string::npos);
}

TEST_F(ProgramRunTest, KilledRunLeavesACurrentLogAndACompleteSettingsFile) {
    Start();
    // The start lines reach the file while the program runs, without any exit.
    ASSERT_TRUE(WaitForLog(" iConnect: ")) << "the program did not start";
    const int status = Stop(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<std::string> lines = SplitCrLf(ReadFileBytes(LogPath()));
    ASSERT_EQ(lines.size(), 4u);  // the start lines and the SQL unit's start
    const std::vector<std::string> texts = StartTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(EndsWith(lines[i], texts[i])) << lines[i];

    // The settings file was last written by the log-folder lookup at start: whole, not half.
    const std::string bytes = ReadFileBytes(IniPath());
    EXPECT_TRUE(OnlyCrLf(bytes));
    EXPECT_TRUE(EndsWith(bytes, "\r\n\r\n"));
    const IniDocument settings = ParseIni(IniPath());
    EXPECT_EQ(Value(settings, "STANDARD", "LogToFile"), "1");
    EXPECT_NE(Value(settings, "INI_SELF", "MODIFIED_TIME"), "<missing>");
    EXPECT_EQ(Value(settings, "FOLDERS", "log_folder"), m_appData + "/Solbrekk/log");
    // No exit ran, so the exit values are not there.
    EXPECT_EQ(Value(settings, "STANDARD", "LogonIniFile"), "<missing>");
}

// --check reads the settings as a start does and answers with its lines and exit status:
// 1 with an account on a server that is not there, 0 with the test database's account.
// Neither run writes anything.
TEST_F(ProgramRunTest, CheckAnswersWithItsLinesAndWritesNothing) {
    const char* port = std::getenv("TAVLESRV_DB_PORT");
    const char* name = std::getenv("TAVLESRV_DB_NAME");
    const char* user = std::getenv("TAVLESRV_DB_USER");
    const char* host = std::getenv("TAVLESRV_DB_HOST");
    const char* password = std::getenv("TAVLESRV_DB_PASSWORD");
    const bool haveDatabase = port && *port && name && *name && user && *user;
    const std::string standard =
        "[STANDARD]\r\nLogToFile=1\r\nClearLogFileOnStartup=1\r\nDoc_HTTP_Server_ENABLED=1\r\n"
        "Doc_HTTP_Server_IP=127.0.0.1\r\nDoc_HTTP_Server_PORT=0\r\n";
    struct Case {
        std::string account;  // the FIRMA_SQL section
        int status;
        std::string line;  // one of the output lines
        std::string last;
    };
    std::vector<Case> cases = {
        {"Servername=127.0.0.1:1\r\nDatabase=firma\r\nUsername=tavle\r\n", 1,
         "FEIL: Greier ikkje å kople til 127.0.0.1:1 database: firma brukar: tavle: ",
         "Kontrollen fann 1 feil."}};
    if (haveDatabase)
        cases.push_back({"Servername=" + std::string(host && *host ? host : "127.0.0.1") + ":" +
                             port + "\r\nDatabase=" + name + "\r\nUsername=" + user +
                             "\r\nPassword=" + (password ? password : "") + "\r\n",
                         0, "OK: tabellane document, product, contact finst og kan lesast",
                         "Kontrollen fann ingen feil."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        WriteFileBytes(IniPath(), standard + "[FIRMA_SQL]\r\n" + c.account);
        const std::string settingsBefore = ReadFileBytes(IniPath());
        const int status = Run({"--check"});
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::vector<std::string> lines = test::SplitLines(ReadFileBytes(OutputPath()));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "OK: innstillingsfila " + fs::canonical(m_work).string() +
                                     "/solbrekk.ini er lesen og kan skrivast");
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "OK: binding til IP-adresse 127.0.0.1, port 0 kan opnast"),
                  lines.end());
        bool found = false;
        for (const std::string& line : lines) found = found || line.starts_with(c.line);
        EXPECT_TRUE(found) << ReadFileBytes(OutputPath());
        EXPECT_EQ(lines.back(), c.last);
        EXPECT_EQ(ReadFileBytes(IniPath()), settingsBefore);
        EXPECT_FALSE(fs::exists(m_appData));
    }
    if (!haveDatabase) GTEST_SKIP() << "no test database for the passing run";
}

}  // namespace
}  // namespace tavlesrv

namespace tavlesrv {
namespace {

// --help and --version answer and end before anything is read or written; a wrong window
// name ends with status 2 and says why.
TEST_F(ProgramRunTest, InformationOptionsAnswerWithoutStarting) {
    const std::string settingsBefore = ReadFileBytes(IniPath());
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string errors;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "  --window NAME", ""},
        {{"-h"}, 0, "  position ", ""},
        {{"--version"}, 0, "tavlesrv 11.80 (update ", ""},
        {{"--window", "nosuch"}, 2, "", "no tool window named 'nosuch'"},
        {{"--window"}, 2, "", "no tool window named ''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        const int status = Run(c.arguments);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string output = ReadFileBytes(OutputPath());
        const std::string errors = ReadFileBytes(ErrorPath());
        if (c.output.empty())
            EXPECT_EQ(output, "");
        else
            EXPECT_NE(output.find(c.output), std::string::npos) << output;
        if (c.errors.empty())
            EXPECT_EQ(errors, "");
        else
            EXPECT_NE(errors.find(c.errors), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(LogPath()));
        EXPECT_EQ(ReadFileBytes(IniPath()), settingsBefore);
    }
}

// The certificate tools write into the working folder, where a start reads mycert.pem; a
// second run without --force changes nothing and says why.
TEST_F(ProgramRunTest, CertificateToolsWriteTheirFilesOnceAndThePasswordOnce) {
    const std::string settingsBefore = ReadFileBytes(IniPath());
    int status = Run({"--make-certificates", "tavle.local", "127.0.0.1"});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFileBytes(ErrorPath());
    EXPECT_NE(ReadFileBytes(OutputPath()).find("tavle.local, 127.0.0.1"), std::string::npos)
        << ReadFileBytes(OutputPath());
    const std::string made = ReadFileBytes(m_work + "/mycert.pem");
    EXPECT_TRUE(fs::exists(m_work + "/mycert-ca-key.pem"));

    status = Run({"--make-certificates"});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFileBytes(ErrorPath()).find("--force"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(m_work + "/mycert.pem"), made);

    status = Run({"--client-certificate", "nettbrett"});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFileBytes(ErrorPath());
    const std::string output = ReadFileBytes(OutputPath());
    const std::string marker = "Passordet (blir ikkje vist igjen): ";
    ASSERT_NE(output.find(marker), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.find(marker) + marker.size()).size(), 17u) << output;
    EXPECT_TRUE(fs::exists(m_work + "/nettbrett.p12"));
    EXPECT_FALSE(fs::exists(LogPath()));
    EXPECT_EQ(ReadFileBytes(IniPath()), settingsBefore);
}

// A named tool window in place of the server window: the listener stays off although the
// settings switch it on, an unknown option is named and ignored, and an end signal still
// ends the run through the normal exit.
TEST_F(ProgramRunTest, WindowOptionShowsAToolWindowInsteadOfTheServer) {
    WriteFileBytes(m_work + "/solbrekk.ini",
                   "[STANDARD]\r\nLogToFile=1\r\nDoc_HTTP_Server_ENABLED=1\r\n"
                   "Doc_HTTP_Server_IP=127.0.0.1\r\nDoc_HTTP_Server_PORT=0\r\n");
    Start(true, {"--window", "POSITION", "--bogus"});
    ASSERT_TRUE(WaitForLog(" iConnect: ")) << "the program did not start";
    const int status = Stop(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFileBytes(ErrorPath()).find("unknown option '--bogus' ignored"),
              std::string::npos);
    const std::string log = ReadFileBytes(LogPath());
    EXPECT_EQ(log.find("Startar dokumenttenaren"), std::string::npos) << log;
    EXPECT_EQ(Value(ParseIni(IniPath()), "STANDARD", "LogonIniFile"), "localhost.ini");
}

// Started through a link named tekvind with a file, the program is the editor: the listener
// stays off although the settings switch it on, and an end signal ends it normally.
TEST_F(ProgramRunTest, TheTekvindLinkStartsTheEditorInsteadOfTheServer) {
    WriteFileBytes(m_work + "/solbrekk.ini",
                   "[STANDARD]\r\nLogToFile=1\r\nDoc_HTTP_Server_ENABLED=1\r\n"
                   "Doc_HTTP_Server_IP=127.0.0.1\r\nDoc_HTTP_Server_PORT=0\r\n");
    WriteFileBytes(m_work + "/brev.txt", "Blåbær\n");
    m_program = m_dir.folder() + "tekvind";
    fs::create_symlink(fs::absolute(TAVLESRV_BINARY), m_program);
    Start(true, {"brev.txt"});
    ASSERT_TRUE(WaitForLog(" iConnect: ")) << "the program did not start";
    const int status = Stop(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = ReadFileBytes(LogPath());
    EXPECT_EQ(log.find("Startar dokumenttenaren"), std::string::npos) << log;
    EXPECT_EQ(ReadFileBytes(m_work + "/brev.txt"), "Blåbær\n");
}

}  // namespace
}  // namespace tavlesrv
