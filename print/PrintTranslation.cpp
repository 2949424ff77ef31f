/*
 * Looks up printed texts in a per-language file, named from the settings folder and the language
 * code, and reads the whole file anew on each call. LoadSettings must run before a job to pick up
 * the switch and the code. A file that cannot be opened switches translation off until the next
 * LoadSettings and adds to a failure count; once that count passes the limit, the setting itself
 * is turned off.
 */
#include "print/PrintTranslation.h"

#include <utility>

#include "base/LogHook.h"

namespace tavlesrv {

PrintTranslation::PrintTranslation(TranslationContext context) : m_context(std::move(context)) {}

void PrintTranslation::LoadSettings() {
    m_enabled = m_context.settings.GetSettingBool("UseTranselate");
    m_language = m_context.settings.GetSetting("TranselateLang");
}

std::string PrintTranslation::LanguageFileName() const {
    return m_context.settings.SettingsFolder() + "language." + m_language;
}

QString PrintTranslation::Translate(const QString& text) {
    // The code "no" means untranslated text, so no file is opened for it.
    if (!m_enabled || m_language == "no") return text;

    const std::string fileName = LanguageFileName();
    TextFile file(TextEncoding::Windows1252, m_context.fileFailure);
    if (OpenTextRead(file, fileName) != 0) {
        m_enabled = false;  // for the rest of this job
        ++m_errorCount;
        const std::string line = "FEIL: Finn ikkje språkfila [" + std::to_string(m_errorCount) +
                                 "] " + fileName +
                                 ", språkstøtte blir deaktivert for denne utskrifta.";
        LogTo(m_context.log, line);
        // The count survives LoadSettings. The sixth failure counted here (more than kMaxFailures
        // of 5) writes the setting off, and counting starts again from zero.
        if (m_errorCount > kMaxFailures) {
            if (m_context.showMessage)
                m_context.showMessage("Disables language support due to too many errors.");
            m_context.settings.PutSettingBool("UseTranselate", false);
            m_errorCount = 0;
        }
        return text;
    }

    // Both sides are upper-cased and compared whole, with no trimming. The line "Hei = Hello" has
    // key "Hei " and value " Hello", so it does not match the text "Hei".
    const QString wanted = text.toUpper();
    QString result = text;
    std::string line;
    bool atEnd = false;
    while (ReadTextLine(file, line, atEnd) == 0 && !atEnd) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (QString::fromStdString(line.substr(0, equals)).toUpper() == wanted) {
            // Only the first '=' splits, so any further '=' signs stay in the translation.
            result = QString::fromStdString(line.substr(equals + 1));
            break;
        }
    }
    CloseTextFile(file);
    return result;
}

// The code "en" gives "textfiles/language.en".
std::string LanguageFileRemoteName(const std::string& code) { return "textfiles/language." + code; }

}  // namespace tavlesrv
