/*
 * Runs the engine's current job either on a system printer or into a PDF file. Both runners read
 * orientation and paths from the settings, point the engine at a painter for the device, call the
 * engine's print procedure through RunProcedure, and then put the engine back on its idle canvas.
 * A JobEnd guard does that reset, clearing the job name and both output flags whichever way the
 * job leaves once the guard exists. The PDF path writes through QSaveFile, so the named file only
 * changes when the procedure succeeded and the commit worked. LastPdfFile then holds the committed
 * path or an empty string.
 */
#include "print/PrintJobs.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <exception>
#include <filesystem>
#include <utility>

#include "base/LogHook.h"
#include "base/Version.h"

namespace tavlesrv {

namespace {

// The PDF files' creator: the product and its version, 64-bit build.
const std::string kPdfCreator = std::string("Kvernstad ") + kVersion + "/64";

// Ends a job whatever way it leaves: the engine goes back to its idle surface.
class JobEnd {
public:
    JobEnd(PrintEngine& engine, std::function<void()> extra = {})
        : m_engine(engine), m_extra(std::move(extra)) {}
    // Resets in a fixed order when the guard leaves scope: job name cleared, idle canvas restored,
    // then both output flags off. An exception or return after the guard is made still leaves the
    // engine ready for the next job.
    ~JobEnd() {
        m_engine.SetJobName(QString());
        m_engine.SetIdleCanvas();
        m_engine.SetDeviceOutput(false);
        m_engine.SetPdfOutput(false);
        if (m_extra) m_extra();
    }
    // Copying is deleted so that one job gets exactly one reset.
    JobEnd(const JobEnd&) = delete;
    JobEnd& operator=(const JobEnd&) = delete;

private:
    PrintEngine& m_engine;
    std::function<void()> m_extra;
};

}  // namespace

PrintJobs::PrintJobs(PrintJobContext context) : m_context(std::move(context)) {}

void PrintJobs::Log(const std::string& line) const {
    LogTo(m_context.log, line);
}

// Without a message callback the text still goes to the log, so a windowless run loses nothing.
void PrintJobs::Message(const std::string& text) const {
    if (m_context.showMessage)
        m_context.showMessage(text);
    else
        Log(text);
}

bool PrintJobs::RunProcedure() {
    const auto& procedure = m_context.engine.PrintProcedure();
    // An engine with no procedure set counts as success, so an empty job still commits its PDF.
    if (!procedure) return true;
    try {
        procedure();
        return true;
    } catch (const std::exception& error) {
        Log(std::string("FEIL: PRINT: utskrifta stoppa: ") + error.what());
    } catch (...) {
        Log("FEIL: PRINT: utskrifta stoppa");
    }
    return false;
}

void PrintJobs::PrintToPrinter() {
    PrintEngine& engine = m_context.engine;
    SettingsStore& settings = m_context.settings;
    const std::string jobName = engine.JobName().toStdString();
    Log("PRINT: Skriver ut " + jobName);
    // Skriver_VisDialog equal to 1 prints straight away with no setup dialog; any other value goes
    // through the dialog.
    const bool direct = settings.GetSettingInt("Skriver_VisDialog") == 1;

    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Nothing to print on (no printer installed, or the print service is not running).
        Log("FEIL: PRINT: Fann ingen skrivar, " + jobName + " er ikkje skriven ut");
        Message("No printer is available");
        return;
    }

    QPrinter printer(QPrinter::HighResolution);
    // An unknown printer name is only logged, and the printer keeps the one it was constructed
    // with.
    const std::string name = settings.GetSetting("DefaultPrinterName");
    if (!name.empty()) {
        Log("PRINT: Setter WinSpool til " + name);
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
        if (info.isNull()) {
            Log("PRINT: Kan ikke sette printer til " + name);
        } else {
            printer.setPrinterName(info.printerName());
        }
    }
    const std::string printerName = printer.printerName().toStdString();

    Log("PRINT: Setter rotering");
    const bool landscapeSetting = settings.GetSettingBool("RotatedView");
    // The orientation from RotatedView is set before the dialog so the dialog opens with it. A
    // refusal is reported, but the job goes on.
    if (!printer.setPageOrientation(landscapeSetting ? QPageLayout::Landscape : QPageLayout::Portrait)) {
        Log("PRINT: Ikkje mogeleg å rotere sida på " + printerName);
        Message("It is not possible to rotate the page on this printer - " + printerName);
    }

    if (!direct) {
        // A cancelled dialog returns before the guard is built, so nothing is printed and nothing
        // needs resetting. With no dialog callback the job goes on as if confirmed.
        if (m_context.setupDialog && !m_context.setupDialog(printer)) return;
    } else {
        Log("PRINT: Direkte utskrift, Orientering=Landskap");
    }

    // Every earlier return happens before the engine is touched; from here on, every exit passes
    // through the guard.
    JobEnd end(engine);
    // Read back from the printer after the dialog, so an orientation chosen there overrides
    // RotatedView.
    engine.SetLandscape(printer.pageLayout().orientation() == QPageLayout::Landscape);
    engine.SetDeviceOutput(true);
    engine.SetPrinterPage(printer.paperRect(QPrinter::DevicePixel).width(), printer.resolution());
    engine.ComputePrinterGeometry(printer.width(), printer.height());
    if (!jobName.empty()) printer.setDocName(QString::fromStdString(jobName));

    // Each copy is a document of its own, so the procedure runs once per copy.
    const int copies = printer.copyCount();
    // Setting the device to one copy stops it from multiplying each run as well: 3 copies chosen
    // give 3 runs of one copy each, not 9.
    printer.setCopyCount(1);
    for (int copy = 0; copy < copies; ++copy) {
        QPainter painter;
        if (!painter.begin(&printer)) {
            Log("FEIL: PRINT: Kan ikkje starte utskrift på " + printerName);
            Message("Cannot create a new print canvas");
            // A copy whose painter cannot start is skipped, and the remaining copies are still
            // tried.
            continue;
        }
        // Device units per page-width unit, recomputed for every copy: 4800 device pixels over a
        // PageWidthMm of 200 gives a scale of 24.
        engine.SetScale(printer.width() / static_cast<double>(engine.PageWidthMm()));
        engine.SetCanvas(&painter, &printer);
        RunProcedure();
        // The engine drops the painter before the painter ends, so it never holds a painter that
        // has finished.
        engine.SetIdleCanvas();
        painter.end();
    }
}

void PrintJobs::PrintToPdf() {
    PrintEngine& engine = m_context.engine;
    SettingsStore& settings = m_context.settings;
    // Busy goes on first and off only at the very end, after the viewer has been asked to open the
    // file.
    if (m_context.busy) m_context.busy(true);
    const QString jobName = engine.JobName();

    std::string committed;
    {
        // The guard lives in an inner block, so the engine is already idle before LastPdfFile is
        // set and the viewer opens.
        JobEnd end(engine);
        engine.SetDeviceOutput(true);
        const bool landscape = settings.GetSettingBool("RotatedView");
        engine.SetLandscape(landscape);

        std::string folder = settings.GetSettingPath("PDF-mappe");
        std::error_code error;
        // An empty PDF-mappe is allowed and leaves the name relative to the working directory. A
        // folder that is not a directory is dropped with a message, and the file goes there
        // instead. The error_code overload keeps a bad path from throwing.
        if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
            folder.clear();
            Message("The path to the PDF folder is not correct");
        }
        // Joined without adding a separator, so the folder must end in one: "/tmp/out/" and job
        // TEST give "/tmp/out/TEST.PDF".
        const std::string fileName = folder + jobName.toStdString() + ".PDF";

        QSaveFile file(QString::fromStdString(fileName));
        if (!file.open(QIODevice::WriteOnly)) {
            Log("FEIL: PRINT: Kan ikkje skrive PDF-fila " + fileName + ": " +
                file.errorString().toStdString());
            Message("Cannot write the PDF file " + fileName);
        } else {
            bool ok = true;
            {
                // Writer and painter live in their own block, so both are finished with the file
                // before it is committed or cancelled.
                QPdfWriter writer(&file);
                writer.setCreator(QString::fromStdString(kPdfCreator));
                writer.setTitle(jobName);
                writer.setResolution(96);
                const bool laidOut =
                    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                                     landscape ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait,
                                                     QMarginsF(0, 0, 0, 0)));
                // A refused layout is only reported; the job continues.
                if (!laidOut)
                    Message("It is not possible to rotate the page on this printer - " +
                            jobName.toStdString());
                engine.SetPdfOutput(true);

                QPainter painter;
                if (!painter.begin(&writer)) {
                    Message("Cannot create a new print canvas");
                    ok = false;
                } else {
                    // The geometry is taken from the writer's actual layout, so it matches the
                    // page even if setPageLayout refused the requested one.
                    engine.ComputePdfGeometry(writer.pageLayout().fullRect(QPageLayout::Point).size());
                    engine.SetCanvas(&painter, &writer);
                    ok = RunProcedure();
                    engine.SetIdleCanvas();
                    painter.end();
                }
            }
            // Commit runs only after a successful procedure. A failed procedure or a failed commit
            // cancels, leaving any older file of that name as it was.
            if (ok && file.commit()) {
                committed = fileName;
            } else {
                // A failed procedure was already logged by RunProcedure, so only a failed commit
                // is logged here.
                if (ok)
                    Log("FEIL: PRINT: Kan ikkje skrive PDF-fila " + fileName + ": " +
                        file.errorString().toStdString());
                file.cancelWriting();
            }
        }
    }
    // Assigned on every run, so a failed job clears the previous job's path.
    m_lastPdfFile = committed;
    if (!committed.empty() && m_context.openPdf) m_context.openPdf(committed);
    if (m_context.busy) m_context.busy(false);
}

}  // namespace tavlesrv
