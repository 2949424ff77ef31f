#pragma once

#include <functional>
#include <memory>
#include <string>

#include "print/PrintEngine.h"
#include "print/PrintJobs.h"
#include "ui/frame/TDialogSizeableForm.h"

class QPrinter;

namespace tavlesrv {

// The print window: hidden for the whole run, it owns the print engine and serves the two
// job runners with the printer setup dialog, the message boxes and the hourglass.
class TPrintForm : public TDialogSizeableForm {
    Q_OBJECT

public:
    struct Options {
        // "logo.jpg" of the folder registry.
        std::function<std::string()> logoFile;
        // Opens a finished PDF file; null: xdg-open through the desktop shell.
        std::function<void(const std::string& file)> openPdf;
        // The platform's printer setup dialog; null: QPrintDialog. False: cancelled.
        std::function<bool(QPrinter&)> setupDialog;
        // The "PRINT: " lines; null: the process log.
        LogSink log;
    };

    TPrintForm(const DialogContext& context, Options options, QWidget* parent = nullptr);
    explicit TPrintForm(const DialogContext& context, QWidget* parent = nullptr);
    ~TPrintForm() override;

    PrintEngine& Engine() { return *m_engine; }
    void PrintToPrinter();
    void PrintToPdf();
    // The command's choice: PDF when Ctrl is held at this moment, else the printer.
    void PrintJob();

    QWidget* PaintBox() const { return m_paintBox; }

private:
    bool PrinterSetupDialog1(QPrinter& printer);

    Options m_options;
    QWidget* m_paintBox = nullptr;
    std::unique_ptr<PrintEngine> m_engine;
    std::unique_ptr<PrintJobs> m_jobs;
};

}  // namespace tavlesrv
