#include "app/Program.h"

#include <sys/resource.h>

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramOptions.h"
#include "app/HeadlessServerEvents.h"
#include "app/ProgramPath.h"
#include "app/ProgramWindows.h"
#include "base/Clock.h"
#include "base/StringUtils.h"
#include "server/CertificateMaker.h"
#include "server/ConfigurationCheck.h"
#include "server/DocumentServer.h"
#include "server/PackageSqlUnit.h"
#include "server/TlsContext.h"
#include "settings/StartupConfiguration.h"
#include "ui/frame/DialogContext.h"
#include "ui/frame/DialogPalette.h"
#include "ui/frame/EndSignalNotifier.h"
#include "ui/frame/QtScreenInfo.h"
#include "ui/server/TfmHTTPServerMain.h"

namespace {

// Blocks the end signals in every thread (all threads start later and inherit the mask),
// so that they arrive only through the window thread's signal notifier.
sigset_t BlockEndSignals() {
    // A parent shell may have left them ignored; ignored signals never become pending.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    sigset_t ends;
    sigemptyset(&ends);
    sigaddset(&ends, SIGINT);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ends, nullptr);
    return ends;
}

// Every open connection costs a few descriptors (socket, its event loop); the usual soft
// limit of 1024 would end accepting long before the connection cap.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Without a display (a service, a terminal over ssh) the window lives on the offscreen
// platform, unless the caller chose a platform.
void ChooseOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool Headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

bool IsToolWindowName(const std::string& name) {
    for (const tavlesrv::ToolWindowName& window : tavlesrv::ProgramWindows::ToolWindowNames())
        if (tavlesrv::EqualsIgnoreCase(window.name, name)) return true;
    return false;
}

// --check: the settings read by the start-up configuration as a start reads them, but
// read-only; no window, no listener, nothing written.
int RunConfigurationCheck(int argc, char* argv[]) {
    using namespace tavlesrv;
    StartupOptions options;
    options.arguments.assign(argv + 1, argv + argc);
    options.programPath = ProgramPath(argv[0]);
    options.logFlushInterval = std::chrono::milliseconds(0);
    options.readOnly = true;
    StartupConfiguration startup(std::move(options));
    ConfigurationCheck check(startup.Settings(), startup.Folders(), startup.GetLog());
    const std::vector<CheckFinding> findings = check.Run();
    std::size_t failures = 0;
    for (const CheckFinding& finding : findings) {
        std::printf("%s\n", finding.Line().c_str());
        if (finding.kind == CheckFinding::Kind::Failure) ++failures;
    }
    if (failures == 0)
        std::printf("Kontrollen fann ingen feil.\n");
    else
        std::printf("Kontrollen fann %zu feil.\n", failures);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

// --make-certificates and --client-certificate: the files in the working folder, where a
// start reads mycert.pem; what was made, or why not, on the terminal.
int RunCertificateTool(const tavlesrv::ProgramOptions& options) {
    using namespace tavlesrv;
    const std::string certificateFile = TlsSettings{}.certificateFile;
    try {
        if (options.makeCertificates) {
            const MadeCertificates made =
                MakeCertificates(certificateFile, options.certificateNames, options.force);
            if (!made.keptOldFile.empty())
                std::printf("Den gamle TLS-fila er teken vare på som %s\n",
                            made.keptOldFile.c_str());
            std::printf(made.newAuthority ? "Ny CA: nøkkelen er i %s (hald han løynd)\n"
                                          : "Den same CA-en signerer vidare (nøkkelen i %s)\n",
                        made.caKeyFile.c_str());
            std::string names;
            for (const std::string& name : made.names) names += (names.empty() ? "" : ", ") + name;
            std::printf("%s er laga, med tenarsertifikat for %s\n", made.certificateFile.c_str(),
                        names.c_str());
        }
        if (options.clientCertificateGiven) {
            const ClientCertificate made = MakeClientCertificate(
                certificateFile, options.clientCertificate, "", options.force);
            std::printf("%s er laga. Passordet (blir ikkje vist igjen): %s\n", made.file.c_str(),
                        made.password.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavlesrv: FEIL: %s\n", error.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

namespace tavlesrv {

// The service's start failed: no binding could be opened.
constexpr int kStartFailedStatus = 1;

int RunProgram(int argc, char* argv[], const ProgramHooks& hooks) {
    ProgramOptions programOptions =
        ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    ApplyEditorProgramName(programOptions, argv[0] ? argv[0] : "");
    if (programOptions.help) {
        std::fputs(HelpText("tavlesrv", ProgramWindows::ToolWindowNames()).c_str(), stdout);
        return 0;
    }
    if (programOptions.version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    for (const std::string& unknown : programOptions.unknown)
        std::fprintf(stderr, "tavlesrv: unknown option '%s' ignored (--help lists the options)\n",
                     unknown.c_str());
    if (programOptions.windowGiven && !IsToolWindowName(programOptions.windowName)) {
        std::fprintf(stderr, "tavlesrv: no tool window named '%s' (--help lists them)\n",
                     programOptions.windowName.c_str());
        return 2;
    }
    if (programOptions.clientCertificateGiven && programOptions.clientCertificate.empty()) {
        std::fprintf(stderr, "tavlesrv: --client-certificate needs a NAME\n");
        return 2;
    }
    if (programOptions.makeCertificates || programOptions.clientCertificateGiven)
        return RunCertificateTool(programOptions);
    if (programOptions.check) return RunConfigurationCheck(argc, argv);

    const sigset_t endSignals = BlockEndSignals();
    RaiseDescriptorLimit();
    // A client that goes away mid-answer must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    ChooseOffscreenWithoutDisplay();
    // The web view module's engine shares its drawing contexts; it can only ask for that
    // before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const bool headless = Headless();
    QtScreenInfo screens;

    StartupOptions options;
    options.arguments.assign(argv + 1, argv + argc);
    options.programPath = ProgramPath(argv[0]);
    options.screens = &screens;
    options.setDialogPalette = [] { DialogPalette::SetDialogPalette(); };
    StartupConfiguration startup(std::move(options));
    PackageSqlUnit packageSql(startup.Settings(), startup.ProgramPath());
    int status = 0;
    {
        // Without a display the view lines, listener states and messages go to the console.
        std::unique_ptr<HeadlessServerEvents> console;
        if (headless) console = std::make_unique<HeadlessServerEvents>();
        DialogContext context{
            startup.Settings(), startup.Bounds(), screens, nullptr, nullptr, nullptr, nullptr};
        if (headless) {
            context.showMessage = [](const QString& text) {
                std::fprintf(stderr, "tavlesrv: %s\n", text.toLocal8Bit().constData());
            };
            context.showError = context.showMessage;
        }

        DocumentServer* server = nullptr;
        // Headless, a start that leaves no listener ends the run with a failure status, so a
        // service manager sees it; with a window the error stays on screen.
        bool startFailed = false;
        TfmHTTPServerMain::Options windowOptions;
        windowOptions.activate = [&server, &startFailed] {
            if (server == nullptr) return false;
            const bool started = server->Activate();
            startFailed = !started && !server->GetListener().Active();
            return started;
        };
        windowOptions.mirror = console.get();
        windowOptions.headless = headless;
        CentralContext central;
        central.verboseLogging = [&startup] { return startup.GetLog().VerboseLogging(); };
        central.etcFolder = [&startup] { return startup.Folders().FolderPath("etc"); };
        central.computerName = startup.GetIdentity().ComputerName();
        central.currentUser = startup.GetIdentity().CurrentUser();
        central.arguments.assign(argv, argv + argc);
        central.useSslConnection = packageSql.UseSsl();
        ProgramWindows windows(context, std::move(windowOptions),
                               [&startup] { return startup.Folders().LogoFile(); },
                               std::move(central));
        TWebReaderForm::Options webReader;
        webReader.tmpFolder = [&startup] { return startup.Folders().FolderPath("tmp"); };
        webReader.captionOverride = QString::fromStdString(startup.Arguments().captionOverride);
        windows.SetWebReaderOptions(std::move(webReader));
        TfmHTTPServerMain& window = windows.ServerWindow();
        // Made after the windows, so the listener stops and joins before the windows go.
        DocumentServer documentServer(startup.Settings(), startup.Folders(), startup.GetLog(),
                                      window);
        server = &documentServer;
        // A damaged settings file was set aside before the log was on: the operator sees why
        // everything is back to its defaults.
        for (const std::string& line : startup.StartupProblems())
            window.ViewLine(FormatDateTime(SystemNow()) + " (0) " + line);

        const bool toolWindow = programOptions.windowGiven;
        EndSignalNotifier endSignal(endSignals, [&window, &windows, toolWindow](int signal) {
            std::fprintf(stderr, "tavlesrv: signal %d, ending\n", signal);
            window.EndBySignal();
            // quit() closes the windows first, and a tool window's close may ask a question
            // (the editor's save question) that nobody answers at an end signal: the text
            // that question was about is kept in a copy instead.
            if (toolWindow) {
                const std::string kept = windows.KeepUnsavedWork();
                if (!kept.empty()) std::fprintf(stderr, "tavlesrv: %s\n", kept.c_str());
                QApplication::exit(0);
            } else {
                QApplication::quit();
            }
        });
        // Without a signalfd the signals must still end the program, if only the default way.
        if (!endSignal.IsValid()) pthread_sigmask(SIG_UNBLOCK, &endSignals, nullptr);
        if (programOptions.windowGiven) {
            // The tool window in place of the server window: the listener stays off, and
            // closing the tool window ends the program.
            QWidget* tool = windows.OpenToolWindow(programOptions.windowName,
                                                   programOptions.windowArgument);
            tool->setAttribute(Qt::WA_QuitOnClose, true);
            if (hooks.toolWindowShown) hooks.toolWindowShown(*tool);
        } else {
            window.show();
            if (hooks.windowShown) hooks.windowShown(window);
        }
        if (headless && startFailed) {
            std::fprintf(stderr, "tavlesrv: ingen binding kunne opnast; programmet sluttar\n");
            status = kStartFailedStatus;
        } else {
            status = QApplication::exec();
        }
    }
    packageSql.Finish();
    startup.Finish();
    return status;
}

}  // namespace tavlesrv
