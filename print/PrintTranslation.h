#pragma once

#include <QString>
#include <functional>
#include <string>

#include "base/LogHook.h"
#include "base/TextFile.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// What printout translation needs from the program.
struct TranslationContext {
    SettingsStore& settings;
    LogSink log = ProcessLogSink();                       // the "FEIL:" line of a missing file
    std::function<void(const std::string&)> showMessage;  // centred message box
    TextFileFailureHandler fileFailure;                   // the text-file layer's own message
};

// Looks printed texts up in the language file "language.<code>" beside the settings file:
// lines "text=translation", the key compared with the whole text ignoring case, the first
// match wins. The file is read anew for every text (files are small, edits show at once).
class PrintTranslation {
public:
    explicit PrintTranslation(TranslationContext context);

    // The switch and the code from the settings; at the start of every job.
    void LoadSettings();

    QString Translate(const QString& text);
    std::string LanguageFileName() const;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    const std::string& Language() const { return m_language; }
    void SetLanguage(std::string code) { m_language = std::move(code); }
    int ErrorCount() const { return m_errorCount; }

    // Failing jobs in a row after which translation is switched off in the settings too.
    static constexpr int kMaxFailures = 5;

private:
    TranslationContext m_context;
    bool m_enabled = false;
    std::string m_language = "no";
    int m_errorCount = 0;
};

// The remote name of a language file below the maker's update root.
std::string LanguageFileRemoteName(const std::string& code);

}  // namespace tavlesrv
