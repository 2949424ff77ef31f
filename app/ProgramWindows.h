#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramOptions.h"
#include "net/CentralSettings.h"
#include "net/UpdateDownload.h"
#include "ui/frame/DialogContext.h"
#include "ui/server/TfmHTTPServerMain.h"
#include "ui/web/TWebReaderForm.h"

namespace tavlesrv {

class TConfigForm;
class TFTPform;
class THttpDownloadForm;
class TIPTestForm;
class TSQLform;
class TServerOppsettForm;
class TfmSetup;
class TDialogForm;
class TDialogSizeableForm;
class TEditorForm;
class TMenuPanelForm;
class TInputForm;
class TJaNeiForm;
class TOppsettDialog;
class TPrintForm;
class TPrintSetupForm;
class TSelectWindowForm;
class TSystemInfoForm;
class TWebReaderSetupForm;

// The program's windows, created hidden in the package's order at start; the server window
// comes first and is the main window. Only the main window ends the program when it closes;
// the others are freed in reverse order at the end (the members' order).
class ProgramWindows {
public:
    // logoFile: the folder registry's logo picture, for the printouts' page head. central:
    // the program's facts for the central server's window (machine, user, command line,
    // TLS, etc folder); its settings, view and program end are filled in here.
    ProgramWindows(const DialogContext& context, TfmHTTPServerMain::Options serverOptions,
                   std::function<std::string()> logoFile = {}, CentralContext central = {});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TfmHTTPServerMain& ServerWindow() { return *m_fmHTTPServerMain; }
    TConfigForm& ConfigForm() { return *m_configForm; }
    TPrintForm& PrintForm() { return *m_printForm; }
    UpdateDownloader& Updates() { return *m_updateDownloader; }
    // The central server's window, made when first asked for.
    TSQLform& CentralWindow();

    // The tool windows --window can show, in the package's order.
    static std::vector<ToolWindowName> ToolWindowNames();
    // Shows the tool window of that name (letter case ignored) and returns it; null when no
    // window has that name. argument: what followed the name (the editor's file).
    QWidget* OpenToolWindow(const std::string& name, const std::string& argument = {});
    // What every web reader opened from here is made with (tmp folder, --caption).
    void SetWebReaderOptions(TWebReaderForm::Options options) {
        m_webReaderOptions = std::move(options);
    }

    // At an end signal, when no one can answer the save question: text changed in a shown
    // editor goes to a copy beside its file. Returns a line for the console, or "".
    std::string KeepUnsavedWork();

private:
    struct ToolWindow;
    static const std::vector<ToolWindow>& ToolWindows();
    template <typename Window>
    static std::function<QWidget*(ProgramWindows&)> Shown(
        std::unique_ptr<Window> ProgramWindows::*member);
    UpdateContext UpdateContextFor(const DialogContext& context);

    // Declared in the order the constructor builds them: they are destroyed in reverse, the
    // main window last and the context the windows refer to after all of them.
    DialogContext m_context;
    CentralContext m_central;
    std::string m_toolArgument;
    std::unique_ptr<TfmHTTPServerMain> m_fmHTTPServerMain;
    std::unique_ptr<TConfigForm> m_configForm;
    std::unique_ptr<TFTPform> m_ftpForm;
    std::unique_ptr<TInputForm> m_inputForm;
    std::unique_ptr<THttpDownloadForm> m_httpDownloadForm;
    // The update download behind the download window; the print setup fetches language
    // files through it.
    std::unique_ptr<UpdateDownloader> m_updateDownloader;
    std::unique_ptr<TOppsettDialog> m_oppsettDialog;
    std::unique_ptr<TDialogForm> m_dialogForm;
    std::unique_ptr<TDialogSizeableForm> m_dialogSizeableForm;
    std::unique_ptr<TSystemInfoForm> m_systemInfoForm;
    std::unique_ptr<TMenuPanelForm> m_menuPanelForm;
    std::unique_ptr<TEditorForm> m_editorForm;
    std::unique_ptr<TPrintSetupForm> m_printSetupForm;
    std::unique_ptr<TJaNeiForm> m_jaNeiForm;
    std::unique_ptr<TPrintForm> m_printForm;
    std::unique_ptr<TIPTestForm> m_ipTestForm;
    std::unique_ptr<TServerOppsettForm> m_serverOppsettForm;
    std::unique_ptr<TSelectWindowForm> m_selectWindowForm;
    // Made when first asked for: the mail setup (a fresh one each time) and the central
    // server's status window.
    std::unique_ptr<TfmSetup> m_fmSetup;
    std::unique_ptr<TSQLform> m_sqlForm;
    // The web reader's options and setup dialog, made when first asked for; the reader
    // itself deletes itself on close and is made anew on each opening, and one still open
    // when the windows go is deleted before the rest.
    TWebReaderForm::Options m_webReaderOptions;
    std::unique_ptr<TWebReaderSetupForm> m_webReaderSetupForm;
    struct OpenWebReader {
        QPointer<TWebReaderForm> form;
        OpenWebReader() = default;
        OpenWebReader(const OpenWebReader&) = delete;
        OpenWebReader& operator=(const OpenWebReader&) = delete;
        ~OpenWebReader() { delete form.data(); }
    };
    OpenWebReader m_webReader;
};

}  // namespace tavlesrv
