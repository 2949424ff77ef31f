/*
 * Builds the server window and the tool windows, and connects them through callbacks that capture
 * the ProgramWindows, so each window reaches the others it needs. Most windows are made in the
 * constructor, in an order where a window passed as a pointer already exists and a callback naming
 * a later window runs only after construction. The mail setup, central, web reader and web setup
 * windows are made when first opened. A static table pairs each --window name with an opener, and
 * OpenToolWindow stores the tool argument before the opener reads it.
 */
#include "app/ProgramWindows.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <utility>

#include "base/DesktopShell.h"
#include "base/LogHook.h"
#include "base/StringUtils.h"
#include "net/UpdateDownload.h"
#include "ui/frame/TConfigForm.h"
#include "ui/frame/TDialogForm.h"
#include "ui/frame/TDialogSizeableForm.h"
#include "ui/frame/TInputForm.h"
#include "ui/frame/TJaNeiForm.h"
#include "ui/frame/TOppsettDialog.h"
#include "ui/frame/TSelectWindowForm.h"
#include "ui/net/TFTPform.h"
#include "ui/net/THttpDownloadForm.h"
#include "ui/net/TIPTestForm.h"
#include "ui/net/TSQLform.h"
#include "ui/net/TServerOppsettForm.h"
#include "ui/net/TfmSetup.h"
#include "ui/print/TPrintForm.h"
#include "ui/print/TPrintSetupForm.h"
#include "ui/tools/TEditorForm.h"
#include "ui/tools/TMenuPanelForm.h"
#include "ui/tools/TSystemInfoForm.h"
#include "ui/web/TWebReaderSetupForm.h"

namespace tavlesrv {

namespace {

// A window left open must not keep the program running once the main window has closed.
template <typename Window>
std::unique_ptr<Window> Hidden(std::unique_ptr<Window> window) {
    window->setAttribute(Qt::WA_QuitOnClose, false);
    return window;
}

}  // namespace

UpdateContext ProgramWindows::UpdateContextFor(const DialogContext& context) {
    UpdateContext update;
    update.settings = &context.settings;
    update.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    for (const QString& argument : QCoreApplication::arguments())
        update.arguments.push_back(argument.toStdString());
    // Dereferences m_httpDownloadForm when called, which is why the constructor makes that form
    // before this context.
    update.makeView = [this]() -> std::unique_ptr<DownloadView> {
        return std::make_unique<BorrowedDownloadView>(*m_httpDownloadForm);
    };
    update.shellOpen = [](const std::string& file) { DesktopShell().ShellOpen(file, "", ""); };
    // The update's end: unconditional, through the normal exit, without the close question.
    update.terminate = [this] { m_fmHTTPServerMain->EndProgram(0); };
    update.showMessage = [this](const std::string& text) { m_httpDownloadForm->ShowMessage(text); };
    update.log = ProcessLogSink();
    return update;
}

ProgramWindows::ProgramWindows(const DialogContext& programContext,
                               TfmHTTPServerMain::Options serverOptions,
                               std::function<std::string()> logoFile, CentralContext central)
    : m_context(programContext), m_central(std::move(central)) {
    // The answer "end the program" to the central server's question ends it, as an update does.
    m_central.exitProgram = [this](int status) { m_fmHTTPServerMain->EndProgram(status); };
    // Every window asks its questions through the one input window of this list.
    m_context.inputForm = [this] { return m_inputForm.get(); };
    // From here on every window gets m_context, the copy whose inputForm is filled in, not the
    // caller's programContext.
    const DialogContext& context = m_context;
    // The settings picture opens the settings dialog made right after the main window.
    serverOptions.openSettings = [this] {
        // The check covers a call that arrives before the settings dialog exists, since the main
        // window is made first.
        if (m_configForm) m_configForm->ShowSettings();
    };
    // Made first: the update's terminate callback and the central exit both call this window's
    // EndProgram.
    m_fmHTTPServerMain = std::make_unique<TfmHTTPServerMain>(context, std::move(serverOptions));
    m_configForm = Hidden(std::make_unique<TConfigForm>(context));
    TFTPform::Options ftpOptions;
    // Reaches the server profile form, which is made last in the constructor, so this callback
    // works only once construction has ended.
    ftpOptions.showServerSettings = [this](const std::string& caption, const std::string& kind) {
        m_serverOppsettForm->ShowServerSettings(QString::fromStdString(caption), kind);
    };
    m_ftpForm = Hidden(std::make_unique<TFTPform>(context, std::move(ftpOptions)));
    m_inputForm = Hidden(std::make_unique<TInputForm>(context));
    m_httpDownloadForm = Hidden(std::make_unique<THttpDownloadForm>(context));
    // Its context is built here, after the download form it uses for views and messages; the form
    // then gets the downloader back, so the two point at each other.
    m_updateDownloader = std::make_unique<UpdateDownloader>(UpdateContextFor(context));
    m_httpDownloadForm->SetDownloader(m_updateDownloader.get());
    m_oppsettDialog = Hidden(std::make_unique<TOppsettDialog>(context));
    m_dialogForm = Hidden(std::make_unique<TDialogForm>("DialogForm", context));
    m_dialogSizeableForm =
        Hidden(std::make_unique<TDialogSizeableForm>("DialogSizeableForm", context));
    TSystemInfoForm::Options systemInfo;
    systemInfo.startUpdater = [this] { m_updateDownloader->StartUpdater(); };
    // The central server's window stays open afterwards and shows how it went.
    systemInfo.downloadSettings = [this] { CentralWindow().DownloadSettings(); };
    systemInfo.uploadSettings = [this] { CentralWindow().UploadSettings(); };
    m_systemInfoForm = Hidden(std::make_unique<TSystemInfoForm>(context, std::move(systemInfo)));
    TMenuPanelForm::Hooks menuHooks;
    menuHooks.printSetup = [this] { m_printSetupForm->show(); };
    m_menuPanelForm = Hidden(std::make_unique<TMenuPanelForm>(context, std::move(menuHooks)));
    TEditorForm::Options editor;
    // A plain pointer to the menu panel made on the line before, so the panel must be made before
    // the editor.
    editor.menu = m_menuPanelForm.get();
    // Resolved only when called, because the print form is made further down.
    editor.printForm = [this] { return m_printForm.get(); };
    m_editorForm = Hidden(std::make_unique<TEditorForm>(context, std::move(editor)));
    TPrintSetupForm::Options printSetup;
    printSetup.printForm = [this] { return m_printForm.get(); };
    printSetup.logoFile = logoFile;
    // Downloads from the update root address with the remote name appended as is, and returns
    // whatever DownloadToFile returns.
    printSetup.fetch = [this](const std::string& localFile, const std::string& remoteName) {
        return m_updateDownloader->DownloadToFile(localFile,
                                                  m_updateDownloader->UpdateRootUrl() + remoteName);
    };
    m_printSetupForm = Hidden(std::make_unique<TPrintSetupForm>(context, std::move(printSetup)));
    m_jaNeiForm = Hidden(std::make_unique<TJaNeiForm>(context.screens));
    TPrintForm::Options print;
    print.logoFile = logoFile;
    m_printForm = Hidden(std::make_unique<TPrintForm>(context, std::move(print)));
    m_ipTestForm = Hidden(std::make_unique<TIPTestForm>());
    m_serverOppsettForm = Hidden(std::make_unique<TServerOppsettForm>(context));
    m_selectWindowForm = Hidden(std::make_unique<TSelectWindowForm>(context));
}

// A name with its help summary, and the action that brings that window up on a given
// ProgramWindows and returns it.
struct ProgramWindows::ToolWindow {
    ToolWindowName name;
    std::function<QWidget*(ProgramWindows&)> open;
};

// Opens a window made at start by showing it.
template <typename Window>
std::function<QWidget*(ProgramWindows&)> ProgramWindows::Shown(
    std::unique_ptr<Window> ProgramWindows::*member) {
    // Captures the pointer to member, not a window, so one entry of the static table works for
    // whichever ProgramWindows is passed.
    return [member](ProgramWindows& windows) -> QWidget* {
        Window* window = (windows.*member).get();
        window->show();
        return window;
    };
}

// Built once on the first call and then shared. The openers take the instance as an argument
// instead of capturing it, which lets the table be static. Its order is the order of
// ToolWindowNames and so of --help.
const std::vector<ProgramWindows::ToolWindow>& ProgramWindows::ToolWindows() {
    static const std::vector<ToolWindow> windows = {
        {{"settings", "the server's settings dialog"},
         [](ProgramWindows& w) -> QWidget* {
             w.m_configForm->ShowSettings();
             return w.m_configForm.get();
         }},
        {{"ftp", "the FTP transfer window"}, Shown(&ProgramWindows::m_ftpForm)},
        {{"download", "the update download window"}, Shown(&ProgramWindows::m_httpDownloadForm)},
        {{"company", "the company setup (name, departments, texts)"},
         Shown(&ProgramWindows::m_oppsettDialog)},
        {{"sysinfo", "the system information (version, files, network; update, settings backup)"},
         Shown(&ProgramWindows::m_systemInfoForm)},
        {{"printsetup", "the print setup (printer, margins, fonts, translation, test print)"},
         Shown(&ProgramWindows::m_printSetupForm)},
        {{"mail", "the mail account setup"},
         [](ProgramWindows& w) -> QWidget* {
             // The check window is the program's one instance, kept from start.
             TfmSetup::Options options;
             options.ipTestForm = w.m_ipTestForm.get();
             // Each opening makes a new setup window, and the unique pointer destroys the previous
             // one; the connectivity check passed in is the one made in the constructor.
             w.m_fmSetup = Hidden(std::make_unique<TfmSetup>(w.m_context, std::move(options)));
             w.m_fmSetup->show();
             return w.m_fmSetup.get();
         }},
        {{"print", "the print window that serves the print jobs"},
         Shown(&ProgramWindows::m_printForm)},
        {{"central", "the settings backup on the central server (not connected)"},
         [](ProgramWindows& w) -> QWidget* {
             TSQLform& window = w.CentralWindow();
             window.show();
             return &window;
         }},
        {{"iptest", "the connectivity check"}, Shown(&ProgramWindows::m_ipTestForm)},
        {{"serverprofile", "the FTP server profile"},
         [](ProgramWindows& w) -> QWidget* {
             w.m_serverOppsettForm->SetKind("FTP");
             w.m_serverOppsettForm->SetHeaderText("Oppsett FTP-server");
             w.m_serverOppsettForm->show();
             return w.m_serverOppsettForm.get();
         }},
        {{"position", "the window position picker"}, Shown(&ProgramWindows::m_selectWindowForm)},
        {{"editor", "the text editor; FILE after the name opens that file"},
         [](ProgramWindows& w) -> QWidget* {
             // With no argument SetEditorFile is not called at all, unlike the menu entry below,
             // which calls it even with an empty name.
             if (!w.m_toolArgument.empty())
                 TEditorForm::SetEditorFile(QString::fromStdString(w.m_toolArgument));
             w.m_editorForm->show();
             return w.m_editorForm.get();
         }},
        {{"menu", "the menu panel over the editor; FILE after the name: with that file"},
         [](ProgramWindows& w) -> QWidget* {
             TEditorForm* editor = w.m_editorForm.get();
             TEditorForm::SetEditorFile(QString::fromStdString(w.m_toolArgument));
             editor->show();
             // Once the editor is up, as its menu picture would.
             QTimer::singleShot(0, editor, [editor] { editor->OpenMenu(); });
             return editor;
         }},
        {{"web", "the web reader; ADDRESS after the name opens that page"},
         [](ProgramWindows& w) -> QWidget* {
             // The one open reader goes: it is made anew on each opening.
             if (w.m_webReader.form) w.m_webReader.form->close();
             // A copy of the stored options, so the page argument applies to this opening only.
             TWebReaderForm::Options options = w.m_webReaderOptions;
             if (!w.m_toolArgument.empty())
                 options.arguments = {QString::fromStdString(w.m_toolArgument)};
             auto* reader = new TWebReaderForm(w.m_context, std::move(options));
             // Set directly, as Hidden does for the other windows, because this reader is made
             // with new rather than in a unique pointer.
             reader->setAttribute(Qt::WA_QuitOnClose, false);
             w.m_webReader.form = reader;
             reader->show();
             return reader;
         }},
        {{"websetup", "the web reader's setup"},
         [](ProgramWindows& w) -> QWidget* {
             // Made on the first opening only; later openings show the same window.
             if (!w.m_webReaderSetupForm) {
                 TWebReaderSetupForm::Options options;
                 options.moduleFolder = w.m_webReaderOptions.moduleFolder;
                 w.m_webReaderSetupForm =
                     Hidden(std::make_unique<TWebReaderSetupForm>(w.m_context, std::move(options)));
             }
             w.m_webReaderSetupForm->show();
             return w.m_webReaderSetupForm.get();
         }},
    };
    return windows;
}

std::string ProgramWindows::KeepUnsavedWork() {
    // A hidden editor yields an empty string, and the end-signal handler then prints nothing.
    if (!m_editorForm->isVisible()) return {};
    return m_editorForm->KeepUnsavedText().toStdString();
}

TSQLform& ProgramWindows::CentralWindow() {
    // Made on first use, with the central context whose exitProgram the constructor set; later
    // calls return the same window.
    if (!m_sqlForm) m_sqlForm = Hidden(std::make_unique<TSQLform>(m_context, m_central));
    return *m_sqlForm;
}

std::vector<ToolWindowName> ProgramWindows::ToolWindowNames() {
    std::vector<ToolWindowName> names;
    for (const ToolWindow& window : ToolWindows()) names.push_back(window.name);
    return names;
}

QWidget* ProgramWindows::OpenToolWindow(const std::string& name, const std::string& argument) {
    // Stored before the search so the opener can read it, and kept even when no name matches.
    // Names match regardless of letter case, so "Editor" opens the editor; when nothing matches,
    // the result is nullptr.
    m_toolArgument = argument;
    for (const ToolWindow& window : ToolWindows())
        if (EqualsIgnoreCase(window.name.name, name)) return window.open(*this);
    return nullptr;
}

ProgramWindows::~ProgramWindows() = default;

}  // namespace tavlesrv
