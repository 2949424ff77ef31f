#pragma once

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/TextFile.h"
#include "ui/frame/TDialogForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace tavlesrv {

// The company setup dialog ("Firmainnstillinger"): company data, eight departments and nine
// hour accounts in the current settings section, and five lists of standard texts in text
// files in the settings folder. Everything is read when the dialog is shown and written
// back when it is closed, however it is closed (there is no cancel).
class TOppsettDialog : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 840;
    static constexpr int kClientHeight = 560;
    static constexpr const char* kHeader = "Firmainnstillinger";
    static constexpr const char* kStandardTextsFailed =
        "Feil under opning av fila med standardtekster.";

    // The five text pages in the order they are loaded.
    enum TextPage { StandardTexts, GoodsTexts, SalesTexts, Trades, Delivery, TextPageCount };

    // Reads one text file whole into its lines: 0 or the system error code. The default
    // uses the text-file routines (Windows-1252, CR LF).
    using LineReader = std::function<int(const std::string& path, std::vector<std::string>& lines)>;

    struct Options {
        // null: ReadTextLines.
        LineReader readLines;
        // Where the text files' failure messages go; null: the log (LogTextFileFailure).
        TextFileFailureHandler onFileFailure;
    };

    TOppsettDialog(const DialogContext& context, Options options, QWidget* parent = nullptr);
    explicit TOppsettDialog(const DialogContext& context, QWidget* parent = nullptr);
    ~TOppsettDialog() override;

    // Shows the window modally and returns when it has closed (or was deleted).
    void ShowModal();

    // The full path of a text page's file: SettingsFolder + its file name.
    std::string TextFilePath(TextPage page) const;
    // The file names: ChangeExtension of the program path (to "txt" and "txl"), then the
    // name part, for the standard and delivery texts; FIRMA.TXV, FIRMA.TXP and FIRMA.TXB.
    static std::string TextFileName(TextPage page, const std::string& programPath);
    QPlainTextEdit* TextArea(TextPage page) const { return m_texts[page]; }
    // Whether the page's file existed but could not be read when the dialog was shown; such
    // a file is left as it is on close.
    bool TextLoadFailed(TextPage page) const { return m_loadFailed[page]; }

    // The text-file routines' way of reading a whole file into lines.
    static int ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                             const TextFileFailureHandler& onFailure = LogTextFileFailure);

    QTabWidget* PageControl() const { return m_pageControl; }
    QTabWidget* TextPageControl() const { return m_textPageControl; }

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;

private:
    void BuildCompanyPage(QWidget* page);
    void BuildDepartmentPage(QWidget* page);
    void BuildTextPage(QWidget* page);
    QLineEdit* Edit(const char* name, QWidget* parent);
    QLineEdit* Field(const char* name) const;
    void FormShow();
    void LoadTextPage(TextPage page);
    void SaveTextPage(TextPage page);

    Options m_options;
    QTabWidget* m_pageControl = nullptr;
    QTabWidget* m_textPageControl = nullptr;
    QCheckBox* m_useMva = nullptr;
    std::array<QPlainTextEdit*, TextPageCount> m_texts{};
    std::array<bool, TextPageCount> m_loadFailed{};
};

// Creates the company setup dialog, shows it modally and frees it when it has closed.
// parent: the window it belongs to (may be null).
void ShowCompanySetup(const DialogContext& context, QWidget* parent = nullptr);

}  // namespace tavlesrv
