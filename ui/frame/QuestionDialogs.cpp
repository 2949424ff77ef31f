/*
 * Runs the modal yes/no and single-line input questions. AskYesNo builds a TJaNeiForm centred on
 * the active window or the desktop and returns its answer. AskInput prepares a shared or private
 * TInputForm and runs it modally. For prompts that are not hidden, it records a confirmed answer
 * in file-scope state, the LastInputStr setting and the history, which LastInput and
 * LastInputNumeric read back.
 */
#include "ui/frame/QuestionDialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>

#include "ui/frame/TInputForm.h"
#include "ui/frame/TJaNeiForm.h"

namespace tavlesrv {

namespace {

// Process-wide state, used on the window thread only.
QString g_lastInput;
// Starts true, matching the empty LastInput, for which IsNumericText is also true.
bool g_lastInputNumeric = true;

// Holds the wait cursor for its lifetime. Each set needs exactly one restore, so copying is
// forbidden.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

bool IsNumericText(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u',' || c == u'-' || c == u'.';
    });
}

// Returns the centre of the active window's frame, decorations included. With no active window it
// uses the box around all monitors; for example, a 3840x1080 desktop at 0,0 gives (1920, 540).
QPoint QuestionCentre(const ScreenInfo& screens) {
    if (const QWidget* active = QApplication::activeWindow()) {
        const QRect frame = active->frameGeometry();
        return {frame.left() + frame.width() / 2, frame.top() + frame.height() / 2};
    }
    const ScreenRect desktop = VirtualDesktop(screens);
    return {desktop.left + desktop.width / 2, desktop.top + desktop.height / 2};
}

}  // namespace

bool AskYesNo(const DialogContext& context, const QString& question, bool defaultYes,
              const YesNoOptions& options) {
    const QPoint centre = QuestionCentre(context.screens);
    // The wait cursor covers only the form's construction and is released before the question
    // appears.
    std::optional<BusyCursor> busy(std::in_place);
    TJaNeiForm form(context.screens);
    busy.reset();
    form.SetInnBo(defaultYes);
    form.SetQuestion(question);
    form.WidenToQuestion();
    form.SetCentre(centre);
    form.SetCountDown(options.timeout, options.countDownStep);
    form.exec();
    return form.InnBo();
}

bool IsHiddenInputPrompt(const QString& prompt) {
    const QString upper = prompt.toUpper();
    return upper.contains("PASSORD") || upper.contains("PASSWORD") ||
           prompt == "Skann/les inn kort" || prompt == "Kortkode:";
}

QString AskInput(const DialogContext& context, const QString& prompt, const QString& defaultText,
                 bool* confirmed) {
    // The program's window when there is one: it keeps its place between questions.
    std::unique_ptr<TInputForm> own;
    // A missing factory and a factory returning null both lead to a private form, which is
    // destroyed when AskInput returns.
    TInputForm* shared = context.inputForm ? context.inputForm() : nullptr;
    if (!shared) own = std::make_unique<TInputForm>(context);
    TInputForm& form = shared ? *shared : *own;
    SettingsStore& settings = context.settings;
    const bool hidden = IsHiddenInputPrompt(prompt);
    QString start = defaultText;
    // A hidden prompt is never prefilled with the last answer.
    if (start.isEmpty() && !hidden)
        start = QString::fromStdString(settings.GetSetting("LastInputStr"));
    // This is checked after the fallback, so a stored LastInputStr of "BLANK" also gives an empty
    // field.
    if (start == "BLANK") start.clear();
    form.Prepare(prompt, start, hidden);

    const bool ok = form.ShowModal();
    if (!ok) {
        g_lastInput.clear();
    } else if (!hidden) {
        g_lastInput = form.EntryText();
        settings.PutSetting("LastInputStr", g_lastInput.toStdString());
        settings.AddHistory(TInputForm::kHistoryPrefix, g_lastInput.toStdString());
    }
    // The flag is recomputed after every question. A confirmed hidden prompt leaves g_lastInput
    // untouched, so the flag then still describes the earlier answer.
    g_lastInputNumeric = IsNumericText(g_lastInput);
    if (confirmed) *confirmed = ok;
    // A hidden entry comes straight from the form even when cancelled; only the confirmed flag
    // tells the caller which it was.
    return hidden ? form.EntryText() : g_lastInput;
}

QString LastInput() { return g_lastInput; }

bool LastInputNumeric() { return g_lastInputNumeric; }

}  // namespace tavlesrv
