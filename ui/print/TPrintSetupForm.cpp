/*
 * Edits the printer and print-layout settings. The constructor builds the controls and records the
 * bindings table, an ordered list of settings keys, each tied to a control and a conversion kind.
 * FormShow walks the table to fill the controls, then fills the printer list. FormClose walks it
 * again to store them. Button handlers reach the print engine through PrintForm() and do nothing
 * when it yields none. Options can replace printer enumeration, downloading, file opening, font
 * choice and printer administration.
 */
#include "ui/print/TPrintSetupForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "base/DesktopShell.h"
#include "base/LogHook.h"
#include "base/ProcessLauncher.h"
#include "print/PrintTranslation.h"
#include "ui/frame/ModalDialog.h"
#include "ui/frame/QuestionDialogs.h"
#include "ui/print/TPrintForm.h"

namespace tavlesrv {

namespace {

// The typed whole number, or the fallback when the text is not one.
int WholeNumber(const QLineEdit* edit, int fallback) {
    // Example: " 12 " stores 12, while "abc" stores the binding's fallback, such as 25 for a
    // margin.
    int value = 0;
    return SettingsStore::ParseInteger(edit->text().trimmed().toStdString(), value) ? value
                                                                                    : fallback;
}

}  // namespace

TPrintSetupForm::TPrintSetupForm(const DialogContext& context, Options options, QWidget* parent)
    : TDialogForm("PrintSetupForm", context, QSize(kClientWidth, kClientHeight), parent),
      m_options(std::move(options)) {
    SetHeaderText(kHeader);
    setWindowTitle(kHeader);

    // The widgets below are created without parents; Qt reparents them to ClientArea when their
    // layouts are nested into this grid.
    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(12, 4, 12, 12);

    // Printer column.
    auto* printerColumn = new QVBoxLayout;
    printerColumn->addWidget(new QLabel("Printer:"));
    m_printers = new QComboBox;
    m_printers->setObjectName("Skriver");
    printerColumn->addWidget(m_printers);
    printerColumn->addSpacing(8);
    m_standardPrinter = Check("StandardSkriver", "Use default printer");
    printerColumn->addWidget(m_standardPrinter);
    auto* landscape = Check("Orientering", "Landscape");
    printerColumn->addWidget(landscape);
    auto* direct = Check("VisSkriver", "Direct print");
    direct->setToolTip("Bruker ikke skriver-dialogboks");
    printerColumn->addWidget(direct);
    auto* pageNumbers = Check("BrevSidenummer", "Print page numbers");
    printerColumn->addWidget(pageNumbers);
    auto* envelope = Check("konvolutt", "Load envelope lengthwise");
    // Hidden but still bound, so its stored value is read and written back unchanged unless
    // altered elsewhere.
    envelope->setVisible(false);
    printerColumn->addWidget(envelope);
    auto* devices = new QPushButton("Devices and Printers");
    devices->setObjectName("Button4");
    printerColumn->addWidget(devices);
    auto* items = new QToolButton;
    items->setObjectName("PrintItemsButton");
    items->setToolTip("Utskrift av varelinjer");
    items->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    printerColumn->addWidget(items);
    printerColumn->addStretch(1);
    grid->addLayout(printerColumn, 0, 0, 2, 1);

    // Margins.
    auto* margins = new QGroupBox("Margins [mm]:");
    margins->setObjectName("MarginGroup");
    auto* marginGrid = new QGridLayout(margins);
    struct MarginField {
        const char* name;
        const char* caption;
        QLineEdit* edit = nullptr;
    };
    MarginField marginFields[] = {
        {"topp", "Top:"}, {"bunn", "Bottom"}, {"venstre", "Left:"}, {"hoyre", "Right:"}};
    int row = 0;
    for (MarginField& field : marginFields) {
        field.edit = Edit(field.name);
        marginGrid->addWidget(new QLabel(field.caption), row, 0);
        marginGrid->addWidget(field.edit, row, 1);
        ++row;
    }
    // Binds the four array entries by position to the margin edits, in the same order as the
    // initialiser list.
    const auto& [top, bottom, left, right] = marginFields;
    marginGrid->addWidget(new QLabel("logojustering:"), row, 0);
    auto* logoLines = Edit("LogoJust");
    marginGrid->addWidget(logoLines, row, 1);
    auto* giro = Edit("Giro");
    // Hidden like the envelope box, yet bound to Girojustering with fallback -4.
    giro->setVisible(false);
    marginGrid->addWidget(giro, row + 1, 1);
    grid->addWidget(margins, 0, 1);

    // Letterhead, fonts, logo.
    auto* head = new QVBoxLayout;
    auto* preprinted = Check("FortryktBrev", "Use preprinted letterhead");
    head->addWidget(preprinted);
    auto* rightHeader = Check("LHJH", "Right-align header");
    head->addWidget(rightHeader);
    head->addWidget(new QLabel("(on preprinted letterhead)"));
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel("Font header:"));
    m_fontHeader = new QComboBox;
    m_fontHeader->setObjectName("FontHeader");
    m_fontHeader->setEditable(true);
    m_fontHeader->addItems({"Arial", "Arial Black", "Comic Sans MS", "Courier", "Courier New",
                            "Times New Roman", "Verdana"});
    m_fontHeader->setToolTip("Dobbelklikk for å hent ny font");
    m_fontHeader->lineEdit()->installEventFilter(this);
    fontRow->addWidget(m_fontHeader, 1);
    auto* fontButton = new QPushButton("...");
    fontButton->setObjectName("Button3");
    fontButton->setMaximumWidth(32);
    fontRow->addWidget(fontButton);
    head->addLayout(fontRow);
    m_logo = Check("Logo", "Use logo in print");
    head->addWidget(m_logo);
    m_logoError = new QLabel("Can not find logo.jpg");
    m_logoError->setObjectName("LogoError");
    m_logoError->setStyleSheet("color: #800000; font-weight: bold;");
    m_logoError->setVisible(false);
    head->addWidget(m_logoError);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(new QLabel("Logo Adjustment:"));
    auto* logoAdjust = Edit("LogoAdjust");
    logoRow->addWidget(logoAdjust);
    logoRow->addWidget(new QLabel("lines"));
    head->addLayout(logoRow);
    auto* owner = Check("PrintOwner", "Print information in footer");
    head->addWidget(owner);
    head->addWidget(new QLabel("Initials, date and time at the bottom of the page"));
    auto* colorLines = Check("PrintColorLines", "Write color lines in colors");
    head->addWidget(colorLines);
    auto* grayRow = new QHBoxLayout;
    grayRow->addWidget(new QLabel("Grayscale:"));
    m_grayColorBox = new QComboBox;
    m_grayColorBox->setObjectName("GrayColorBox");
    m_grayColorBox->addItems({"Gray", "Yellow", "Magenta", "Cyan"});
    grayRow->addWidget(m_grayColorBox, 1);
    head->addLayout(grayRow);
    grid->addLayout(head, 0, 2);

    // Language and PDF.
    auto* language = new QGridLayout;
    language->addWidget(new QLabel("Print language:"), 0, 0);
    auto* useLanguage = Check("UseLang", "Use translation");
    language->addWidget(useLanguage, 0, 1, 1, 2);
    language->addWidget(new QLabel("Language:"), 1, 0);
    m_languageCode = Edit("LangExt");
    language->addWidget(m_languageCode, 1, 1);
    auto* speed = new QToolButton;
    speed->setObjectName("SpeedButton1");
    speed->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    language->addWidget(speed, 1, 2);
    auto* download = new QPushButton("Download");
    download->setObjectName("Button1");
    language->addWidget(download, 1, 3);
    auto* pdfPreview = Check("UsesPDF", "Preview in PDF-format");
    language->addWidget(pdfPreview, 2, 0, 1, 3);
    auto* testPrint = new QPushButton("Test Print");
    testPrint->setObjectName("Button2");
    language->addWidget(testPrint, 2, 3);
    grid->addLayout(language, 1, 1, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 2);

    using Kind = Binding::Kind;
    // Positional order is key, kind, check box, edit, combo, fallback for Number kinds, and text
    // shown when empty. Order matters: Skriver_Logojustering appears twice. Both edits show the
    // same stored value, but on close the later NumberAsText entry writes last, so its whole
    // number, with fallback 0, is what remains. TranselateLang shows "uk" when empty and stores
    // that text back on close.
    m_bindings = {
        {"Skriver_Index", Kind::PrinterIndex},
        {"RotatedView", Kind::Flag, landscape},
        {"Skriver_VisDialog", Kind::OneZero, direct},
        {"Skriver_FortryktHeader", Kind::OneZero, preprinted},
        {"Skriver_ToppMarg", Kind::Number, nullptr, top.edit, nullptr, 25},
        {"Skriver_BunnMarg", Kind::Number, nullptr, bottom.edit, nullptr, 25},
        {"Skriver_VenstreMarg", Kind::Number, nullptr, left.edit, nullptr, 25},
        {"Skriver_HoyreMarg", Kind::Number, nullptr, right.edit, nullptr, 25},
        {"Girojustering", Kind::Number, nullptr, giro, nullptr, -4},
        {"Skriver_BrevSidenummer", Kind::OneZero, pageNumbers},
        {"Skriver_Konvolutt", Kind::OneZero, envelope},
        {"Skriver_Logojustering", Kind::Text, nullptr, logoLines},
        {"PrnLHJH", Kind::OneZero, rightHeader},
        {"Skriver_HeaderFont", Kind::ComboText, nullptr, nullptr, m_fontHeader},
        {"UseTranselate", Kind::Flag, useLanguage},
        {"TranselateLang", Kind::Text, nullptr, m_languageCode, nullptr, 0, "uk"},
        {"DefaultPrinterName", Kind::PrinterName},
        {"UseLogo", Kind::Flag, m_logo},
        {"PrintOwnerInfo", Kind::Flag, owner},
        {"PrintColorLines", Kind::Flag, colorLines},
        {"GrayColorFill", Kind::ComboIndex, nullptr, nullptr, m_grayColorBox},
        {"Skriver_Logojustering", Kind::NumberAsText, nullptr, logoAdjust, nullptr, 0},
        {"UsePDFpreview", Kind::Flag, pdfPreview},
    };

    // Checking "Use default printer" clears the selection, which the next lambda then reflects
    // back into the check box.
    connect(m_standardPrinter, &QCheckBox::clicked, this, [this](bool on) {
        if (on) m_printers->setCurrentIndex(-1);
    });
    // Keeps the check box equal to "no printer selected" whenever the index changes, including
    // during the name lookup in FormShow.
    connect(m_printers, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_standardPrinter->setChecked(index < 0); });
    connect(landscape, &QCheckBox::clicked, this, [this](bool on) {
        // Applies orientation to the engine at once, so a test print reflects it before the dialog
        // closes. RotatedView itself is stored only on close.
        if (PrintForm()) PrintForm()->Engine().SetLandscape(on);
    });
    connect(download, &QPushButton::clicked, this, [this] { DownloadClick(); });
    connect(testPrint, &QPushButton::clicked, this, [this] { TestPrintClick(); });
    connect(speed, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(fontButton, &QPushButton::clicked, this, [this] { FontButtonClick(); });
    connect(devices, &QPushButton::clicked, this, [this] { DevicesAndPrintersClick(); });
    connect(items, &QToolButton::clicked, this, [this] { DevicesAndPrintersClick(); });
    connect(m_logo, &QCheckBox::clicked, this, [this] { LogoClick(); });
}

TPrintSetupForm::~TPrintSetupForm() = default;

QCheckBox* TPrintSetupForm::Check(const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

QLineEdit* TPrintSetupForm::Edit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMinimumHeight(26);
    return edit;
}

bool TPrintSetupForm::eventFilter(QObject* watched, QEvent* event) {
    // A double-click in the font combo's text opens the font chooser. Returning true keeps the
    // line edit from also selecting a word.
    if (watched == m_fontHeader->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        FontButtonClick();
        return true;
    }
    return TDialogForm::eventFilter(watched, event);
}

void TPrintSetupForm::Log(const std::string& line) const {
    LogTo(m_options.log, line);
}

void TPrintSetupForm::ShowModal() { RunModal(); }

void TPrintSetupForm::showEvent(QShowEvent* event) {
    TDialogForm::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TPrintSetupForm::FormShow() {
    SettingsStore& s = m_context.settings;
    using Kind = Binding::Kind;
    for (const Binding& b : m_bindings) {
        switch (b.kind) {
            case Kind::Flag: b.check->setChecked(s.GetSettingBool(b.key)); break;
            case Kind::OneZero: b.check->setChecked(s.GetSettingInt(b.key) == 1); break;
            case Kind::Number:
                b.edit->setText(QString::number(s.GetSettingInt(b.key)));
                break;
            case Kind::NumberAsText:
            case Kind::Text: {
                const std::string value = s.GetSetting(b.key);
                b.edit->setText(QString::fromStdString(value.empty() ? b.emptyShown : value));
                break;
            }
            case Kind::ComboText:
                b.combo->setCurrentText(QString::fromStdString(s.GetSetting(b.key)));
                break;
            case Kind::ComboIndex: {
                const int index = s.GetSettingInt(b.key);
                b.combo->setCurrentIndex(index >= 0 && index < b.combo->count() ? index : -1);
                break;
            }
            case Kind::PrinterIndex:
            // Both printer kinds need the list filled first, which happens after this loop.
            case Kind::PrinterName: break;  // below: the list is filled first
        }
    }

    // Signals are blocked while the list is rebuilt, so clear() and setCurrentIndex do not fire
    // the index lambda mid-way. The check box is set explicitly right after.
    m_printers->blockSignals(true);
    m_printers->clear();
    m_printers->addItems(m_options.printers ? m_options.printers()
                                            : QPrinterInfo::availablePrinterNames());
    const int index = s.GetSettingInt("Skriver_Index");
    // An out-of-range stored index, such as 5 with three printers, leaves no selection.
    m_printers->setCurrentIndex(index >= 0 && index < m_printers->count() ? index : -1);
    m_printers->blockSignals(false);
    m_standardPrinter->setChecked(m_printers->currentIndex() < 0);
    const QString printerName = QString::fromStdString(s.GetSetting("DefaultPrinterName"));
    // A stored name overrides the index when it is found exactly, with case considered. Example:
    // index 2 but "Office" listed at position 0 selects 0. Signals are live again here, so the
    // standard-printer box updates.
    if (!printerName.isEmpty()) {
        const int found =
            m_printers->findText(printerName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) m_printers->setCurrentIndex(found);
    }

    const QString code = m_languageCode->text();
    // Runs after the bindings loop has filled m_languageCode, which then already contains "uk"
    // when nothing was stored.
    if (!code.isEmpty() && PrintForm())
        PrintForm()->Engine().Translation().SetLanguage(code.toStdString());
}

void TPrintSetupForm::FormClose() {
    TDialogForm::FormClose();
    SettingsStore& s = m_context.settings;
    using Kind = Binding::Kind;
    // Read once so the index and name entries store the same printer. With no selection they store
    // -1 and an empty name.
    const int printer = m_printers->currentIndex();
    for (const Binding& b : m_bindings) {
        switch (b.kind) {
            case Kind::Flag: s.PutSettingBool(b.key, b.check->isChecked()); break;
            case Kind::OneZero: s.PutSettingInt(b.key, b.check->isChecked() ? 1 : 0); break;
            case Kind::Number:
            case Kind::NumberAsText: s.PutSettingInt(b.key, WholeNumber(b.edit, b.fallback)); break;
            case Kind::Text: s.PutSetting(b.key, b.edit->text().toStdString()); break;
            case Kind::ComboText: s.PutSetting(b.key, b.combo->currentText().toStdString()); break;
            case Kind::ComboIndex: s.PutSettingInt(b.key, b.combo->currentIndex()); break;
            case Kind::PrinterIndex: s.PutSettingInt(b.key, printer); break;
            case Kind::PrinterName:
                s.PutSetting(b.key, printer >= 0 ? m_printers->itemText(printer).toStdString() : "");
                break;
        }
    }
    // PDF files open in the desktop's own viewer here; there is no viewer program to fetch.
}

void TPrintSetupForm::DownloadClick() {
    const std::string code = m_languageCode->text().toStdString();
    if (!PrintForm()) return;
    PrintTranslation& translation = PrintForm()->Engine().Translation();
    // The language is set before asking, so LanguageFileName names the right file. The change
    // remains even if the user declines.
    translation.SetLanguage(code);
    const QString question = QString::fromStdString(
        "Do you want to download the translation file " + code +
        "? If you have updated this file, it will be overwritten by the one you download now.");
    // The question defaults to No, and declining leaves the local file untouched.
    if (!AskYesNo(m_context, question, false)) return;
    const std::string remote = LanguageFileRemoteName(code);
    // fetch receives the local file name first and the remote name second. Without it, only a log
    // line records the failure.
    if (m_options.fetch)
        m_options.fetch(translation.LanguageFileName(), remote);
    else
        Log("FEIL: Kan ikkje laste ned " + remote + " til " + translation.LanguageFileName() +
            ": nedlasting er ikkje tilgjengeleg");
}

void TPrintSetupForm::TestPrintClick() {
    if (!PrintForm()) return;
    PrintEngine& engine = PrintForm()->Engine();
    // PrintJob then decides on its own: holding Ctrl at that moment sends the test printout to PDF
    // instead of the printer.
    engine.SetJobName("TEST");
    engine.UseTestPrintout();
    PrintForm()->PrintJob();
}

void TPrintSetupForm::SpeedButton1Click() {
    if (!PrintForm()) return;
    PrintTranslation& translation = PrintForm()->Engine().Translation();
    translation.SetLanguage(m_languageCode->text().toStdString());
    std::error_code error;
    // The error_code form returns false on an error too, so an unreadable path also triggers the
    // download question. The file is opened afterwards whether or not it was fetched.
    if (!std::filesystem::exists(translation.LanguageFileName(), error)) DownloadClick();
    const std::string file = translation.LanguageFileName();
    if (m_options.shellOpen)
        m_options.shellOpen(file);
    else
        DesktopShell().ShellOpen(file, "", "");
}

void TPrintSetupForm::FontButtonClick() {
    QString chosen;
    if (m_options.chooseFont) {
        chosen = m_options.chooseFont(m_fontHeader->currentText());
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, QFont(m_fontHeader->currentText()), this,
                                                "Font", QFontDialog::ScalableFonts);
        // A cancelled dialog leaves chosen empty, and the check below then keeps the current font
        // text.
        if (ok) chosen = font.family();
    }
    if (!chosen.isEmpty()) m_fontHeader->setCurrentText(chosen);
}

void TPrintSetupForm::DevicesAndPrintersClick() {
    // Tries three ways in order, stopping at the first that applies: the Options callback, the
    // system-config-printer program when it is found on the path, then a local web page opened
    // through the desktop shell.
    if (m_options.openPrinterSettings) {
        m_options.openPrinterSettings();
        return;
    }
    if (ProgramInPath("system-config-printer")) {
        LaunchDetached({"system-config-printer"}, "");
        return;
    }
    DesktopShell().OpenURL("http://localhost:631/printers/");
}

void TPrintSetupForm::LogoClick() {
    const std::string file = m_options.logoFile ? m_options.logoFile() : std::string("logo.jpg");
    // The text is refreshed on every click, but the label shows only when the box is checked and
    // the file is missing. The default "logo.jpg" is relative to the current directory.
    m_logoError->setText(QString::fromStdString("Finn ikkje " + file));
    std::error_code error;
    m_logoError->setVisible(m_logo->isChecked() &&
                            !std::filesystem::exists(file, error));
}

void ShowPrintSetup(const DialogContext& context, TPrintSetupForm::Options options,
                    QWidget* parent) {
    // The dialog is heap-allocated; ShowModalThenDelete runs it modally and frees it.
    ShowModalThenDelete(new TPrintSetupForm(context, std::move(options), parent));
}

}  // namespace tavlesrv
