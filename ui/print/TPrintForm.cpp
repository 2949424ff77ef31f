/*
 * Serves as a hidden host window that owns the print engine and the job runner and supplies them
 * with UI services. The constructor wires message boxes centred on screen, error dialogs, a log
 * sink, the printer setup dialog, a PDF opener and a wait cursor into both contexts. Any of these
 * can be replaced through Options. PrintJob chooses PDF or printer output from the keyboard state
 * at call time.
 */
#include "ui/print/TPrintForm.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <utility>

#include "base/DesktopShell.h"
#include "base/LogHook.h"

namespace tavlesrv {

TPrintForm::TPrintForm(const DialogContext& context, QWidget* parent)
    : TPrintForm(context, Options{}, parent) {}

TPrintForm::TPrintForm(const DialogContext& context, Options options, QWidget* parent)
    : TDialogSizeableForm("PrintForm", context, parent), m_options(std::move(options)) {
    m_paintBox = new QWidget(ClientArea());
    m_paintBox->setObjectName("PaintBox");

    // The print window stays hidden: its messages are centred on the screen.
    auto message = [this](const std::string& text) {
        ShowCentredMessage(QString::fromStdString(text));
    };
    // The same sink goes to the engine and the job runner, so both log to one place.
    LogSink log = m_options.log ? m_options.log : ProcessLogSink();
    m_engine = std::make_unique<PrintEngine>(PrintContext{
        m_context.settings, m_options.logoFile, message,
        [this](const std::string& text) { ShowError(QString::fromStdString(text)); }, log});

    auto openPdf = m_options.openPdf;
    if (!openPdf) openPdf = [](const std::string& file) { DesktopShell().ShellOpen(file, "", ""); };
    // PrintJobs receives a reference to *m_engine. m_engine is declared before m_jobs, so m_jobs
    // is destroyed first and the reference never outlives the engine.
    m_jobs = std::make_unique<PrintJobs>(PrintJobContext{
        m_context.settings, *m_engine, log, message,
        [this](QPrinter& printer) { return PrinterSetupDialog1(printer); }, openPdf,
        [](bool on) {
            // Qt stacks override cursors, so each true must be matched by one false, or the wait
            // cursor stays.
            if (on)
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QGuiApplication::restoreOverrideCursor();
        }});
}

TPrintForm::~TPrintForm() = default;

bool TPrintForm::PrinterSetupDialog1(QPrinter& printer) {
    if (m_options.setupDialog) return m_options.setupDialog(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("PrinterSetupDialog1");
    // True only when the user accepts. Cancelling the dialog reports false to the job runner.
    return dialog.exec() == QDialog::Accepted;
}

void TPrintForm::PrintToPrinter() { m_jobs->PrintToPrinter(); }

void TPrintForm::PrintToPdf() { m_jobs->PrintToPdf(); }

void TPrintForm::PrintJob() {
    // Reads the live modifier state rather than the state of a past input event. The context
    // callback allows a different source.
    const Qt::KeyboardModifiers held = m_context.keyboardModifiers
                                           ? m_context.keyboardModifiers()
                                           : QGuiApplication::queryKeyboardModifiers();
    if (held & Qt::ControlModifier)
        PrintToPdf();
    else
        PrintToPrinter();
}

}  // namespace tavlesrv
