#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "base/LogSink.h"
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
        LogSink log;                            // null: the process log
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

    Options m_options;
    QComboBox* m_printers = nullptr;
    QComboBox* m_fontHeader = nullptr;
    QComboBox* m_grayColorBox = nullptr;
    QLabel* m_logoError = nullptr;
};

// Creates the dialog, shows it modally and frees it.
void ShowPrintSetup(const DialogContext& context, TPrintSetupForm::Options options,
                    QWidget* parent = nullptr);

}  // namespace tavlesrv
