#pragma once

#include <QString>

#include <chrono>

#include "ui/DialogContext.h"
#include "ui/TJaNeiForm.h"

namespace tavlesrv {

struct YesNoOptions {
    // Count down to the preselected answer (ten seconds), then answer by itself.
    bool timeout = false;
    // One of the count-down's hundred steps.
    std::chrono::milliseconds countDownStep = TJaNeiForm::kCountDownStep;
};

// The modal yes/no question (window "JaNeiForm", buttons "&Yes" and "&No"), centred on the
// active window or else on the desktop, with defaultYes preselected; true for yes.
bool AskYesNo(const DialogContext& context, const QString& question, bool defaultYes,
              const YesNoOptions& options = {});

// The single-line input. text is the default on entry (empty: the last answer, LastInputStr;
// "BLANK": an empty field) and the answer on return. A prompt containing "PASSORD" or
// "PASSWORD" in any case, or exactly "Skann/les inn kort" or "Kortkode:", hides what is typed
// and stores nothing. A confirmed normal answer becomes LastInput, LastInputStr and the head
// of the history InputStr0..InputStr20. Returns whether the user confirmed; when not, text is
// left as it was and LastInput is emptied.
bool AskInput(const DialogContext& context, const QString& caption, QString& text);

// The prompts that hide what is typed.
bool IsHiddenInputPrompt(const QString& prompt);

// The last confirmed answer of a normal prompt; empty after a cancelled prompt.
QString LastInput();
// True when every character of LastInput is a digit, ",", "-" or "." (also when it is empty).
bool LastInputNumeric();

}  // namespace tavlesrv
