#pragma once

#include <QString>

#include <chrono>

#include "ui/frame/DialogContext.h"
#include "ui/frame/TJaNeiForm.h"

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

// The single-line input (window "InputForm"), with the prompt as its header.
//
// defaultText starts the entry, all of it selected; empty means the last answer
// (LastInputStr) for a normal prompt and an empty field for a hidden one; "BLANK" means an
// empty field. A prompt containing "PASSORD" or "PASSWORD" in any case, or exactly
// "Skann/les inn kort" or "Kortkode:", is hidden: what is typed cannot be read and nothing is
// stored.
//
// Returns, for a normal prompt, the confirmed entry (which also becomes LastInput,
// LastInputStr and the head of the history InputStr0..InputStr20) or the empty text when the
// prompt was cancelled (LastInput is emptied); for a hidden prompt, the entry as typed,
// whether confirmed or not. confirmed, when given, tells whether the user confirmed ("O&k" or
// Enter): a caller that must tell a cancel from an empty answer, or must not use a hidden
// entry the user cancelled, reads it.
QString AskInput(const DialogContext& context, const QString& prompt,
                 const QString& defaultText = QString(), bool* confirmed = nullptr);

// The prompts that hide what is typed.
bool IsHiddenInputPrompt(const QString& prompt);

// The last confirmed answer of a normal prompt; empty after a cancelled prompt.
QString LastInput();
// True when every character of LastInput is a digit, ",", "-" or "." (also when it is empty).
bool LastInputNumeric();

}  // namespace tavlesrv
