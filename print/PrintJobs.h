#pragma once

#include <functional>
#include <string>

#include "base/LogHook.h"
#include "print/PrintEngine.h"
#include "settings/SettingsStore.h"

class QPrinter;

namespace tavlesrv {

// What the job runners need from the program.
struct PrintJobContext {
    SettingsStore& settings;
    PrintEngine& engine;
    LogSink log = ProcessLogSink();                       // the "PRINT: " lines
    std::function<void(const std::string&)> showMessage;  // centred message box
    // The platform's printer setup dialog on this printer; false when the user cancels.
    // Empty: no dialog can be shown, the job goes on as if confirmed.
    std::function<bool(QPrinter&)> setupDialog;
    // Opens a finished PDF file in the desktop's PDF viewer.
    std::function<void(const std::string& file)> openPdf;
    // Hourglass on (true) and off while a PDF is written.
    std::function<void(bool)> busy;
};

// The two job runners: the engine's current job (name and print procedure) on a printer or
// into a PDF file.
class PrintJobs {
public:
    explicit PrintJobs(PrintJobContext context);

    // Returns when the job has been handed to the spooler, or nothing was printed.
    void PrintToPrinter();
    // Writes PDF-mappe + job name + ".PDF" and opens it. The file is written under a
    // temporary name and renamed when complete: a viewer never sees half a file, and a
    // failed job leaves an older file of that name as it was.
    void PrintToPdf();

    // The PDF file of the last PdfJob ("" when none was completed).
    const std::string& LastPdfFile() const { return m_lastPdfFile; }

private:
    void Log(const std::string& line) const;
    void Message(const std::string& text) const;
    // Runs the print procedure; false (and a "FEIL:" line) when it failed.
    bool RunProcedure();

    PrintJobContext m_context;
    std::string m_lastPdfFile;
};

}  // namespace tavlesrv
