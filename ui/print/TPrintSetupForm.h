#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "base/LogHook.h"
#include "ui/frame/TDialogForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tavlesrv {

class TPrintForm;

// The print setup dialog ("Utskriftsinstillinger"): the printing settings the engine and the
// job runners read, a few options of the package's other programs, the test printout, the
// language files of printout translation and the system's printer settings. Reads the
// settings when shown and stores them when closed (there is no cancel).
class TPrintSetupForm : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 760;
    static constexpr int kClientHeight = 520;
    static constexpr const char* kHeader = "Utskriftsinstillinger";

    // Fetches a file below the maker's update root ("textfiles/language.en") into a local
    // file; true on success.
    using UpdateFetch =
        std::function<bool(const std::string& localFile, const std::string& remoteName)>;

    struct Options {
        std::function<TPrintForm*()> printForm;  // the engine and the job runners
        std::function<QStringList()> printers;   // null: the installed printers (CUPS)
        UpdateFetch fetch;                       // null: not available, said in the log
        std::function<void(const std::string& file)> shellOpen;  // null: xdg-open
        std::function<void()> openPrinterSettings;  // null: system-config-printer or CUPS page
        std::function<QString(const QString& current)> chooseFont;  // null: QFontDialog; "" kept
        std::function<std::string()> logoFile;  // the folder registry's logo.jpg
        LogSink log = ProcessLogSink();
    };

    TPrintSetupForm(const DialogContext& context, Options options, QWidget* parent = nullptr);
    ~TPrintSetupForm() override;

    // Shows the window modally and returns when it has closed.
    void ShowModal();

    // The control handlers, public for the program's tests.
    void DownloadClick();
    void TestPrintClick();
    void SpeedButton1Click();
    void FontButtonClick();
    void DevicesAndPrintersClick();
    void LogoClick();

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPrintForm* PrintForm() const { return m_options.printForm ? m_options.printForm() : nullptr; }
    void FormShow();
    void Log(const std::string& line) const;
    QCheckBox* Check(const char* name, const QString& caption);
    QLineEdit* Edit(const char* name);

    // One setting bound to one control: how it is shown and stored.
    struct Binding {
        enum class Kind {
            Flag,          // check box, a true/false setting
            OneZero,       // check box, the setting 1 or 0
            Number,        // edit, a whole number (the fallback when the text is not one)
            NumberAsText,  // edit showing the setting's text, stored as a whole number
            Text,          // edit, the setting's text (the empty text shown as emptyShown)
            ComboText,     // editable combo box, its text
            ComboIndex,    // combo box, its index (-1 when out of range)
            PrinterIndex,  // the printer list's index
            PrinterName,   // the printer list's chosen name ("" when none)
        };
        const char* key;
        Kind kind;
        QCheckBox* check = nullptr;
        QLineEdit* edit = nullptr;
        QComboBox* combo = nullptr;
        int fallback = 0;
        const char* emptyShown = "";
    };

    Options m_options;
    QComboBox* m_printers = nullptr;
    QCheckBox* m_standardPrinter = nullptr;
    QComboBox* m_fontHeader = nullptr;
    QComboBox* m_grayColorBox = nullptr;
    QLineEdit* m_languageCode = nullptr;
    QCheckBox* m_logo = nullptr;
    QLabel* m_logoError = nullptr;
    // Every bound setting, in the order FormClose stores them.
    std::vector<Binding> m_bindings;
};

// Creates the dialog, shows it modally and frees it.
void ShowPrintSetup(const DialogContext& context, TPrintSetupForm::Options options,
                    QWidget* parent = nullptr);

}  // namespace tavlesrv
