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
#include "ui/frame/QuestionDialogs.h"
#include "ui/print/TPrintForm.h"

namespace tavlesrv {

namespace {

// The typed whole number, or the fallback when the text is not one.
int WholeNumber(const QLineEdit* edit, int fallback) {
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

    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(12, 4, 12, 12);

    // Printer column.
    auto* printerColumn = new QVBoxLayout;
    printerColumn->addWidget(new QLabel("Printer:"));
    m_printers = new QComboBox;
    m_printers->setObjectName("Skriver");
    printerColumn->addWidget(m_printers);
    printerColumn->addSpacing(8);
    auto* standard = Check("StandardSkriver", "Use default printer");
    printerColumn->addWidget(standard);
    auto* landscape = Check("Orientering", "Landscape");
    printerColumn->addWidget(landscape);
    auto* direct = Check("VisSkriver", "Direct print");
    direct->setToolTip("Bruker ikke skriver-dialogboks");
    printerColumn->addWidget(direct);
    printerColumn->addWidget(Check("BrevSidenummer", "Print page numbers"));
    auto* envelope = Check("konvolutt", "Load envelope lengthwise");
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
    const std::pair<const char*, const char*> marginFields[] = {
        {"topp", "Top:"}, {"bunn", "Bottom"}, {"venstre", "Left:"}, {"hoyre", "Right:"}};
    int row = 0;
    for (const auto& [name, caption] : marginFields) {
        marginGrid->addWidget(new QLabel(caption), row, 0);
        marginGrid->addWidget(Edit(name), row, 1);
        ++row;
    }
    marginGrid->addWidget(new QLabel("logojustering:"), row, 0);
    marginGrid->addWidget(Edit("LogoJust"), row, 1);
    auto* giro = Edit("Giro");
    giro->setVisible(false);
    marginGrid->addWidget(giro, row + 1, 1);
    grid->addWidget(margins, 0, 1);

    // Letterhead, fonts, logo.
    auto* head = new QVBoxLayout;
    head->addWidget(Check("FortryktBrev", "Use preprinted letterhead"));
    head->addWidget(Check("LHJH", "Right-align header"));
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
    auto* logo = Check("Logo", "Use logo in print");
    head->addWidget(logo);
    m_logoError = new QLabel("Can not find logo.jpg");
    m_logoError->setObjectName("LogoError");
    m_logoError->setStyleSheet("color: #800000; font-weight: bold;");
    m_logoError->setVisible(false);
    head->addWidget(m_logoError);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(new QLabel("Logo Adjustment:"));
    logoRow->addWidget(Edit("LogoAdjust"));
    logoRow->addWidget(new QLabel("lines"));
    head->addLayout(logoRow);
    head->addWidget(Check("PrintOwner", "Print information in footer"));
    head->addWidget(new QLabel("Initials, date and time at the bottom of the page"));
    head->addWidget(Check("PrintColorLines", "Write color lines in colors"));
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
    language->addWidget(Check("UseLang", "Use translation"), 0, 1, 1, 2);
    language->addWidget(new QLabel("Language:"), 1, 0);
    language->addWidget(Edit("LangExt"), 1, 1);
    auto* speed = new QToolButton;
    speed->setObjectName("SpeedButton1");
    speed->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    language->addWidget(speed, 1, 2);
    auto* download = new QPushButton("Download");
    download->setObjectName("Button1");
    language->addWidget(download, 1, 3);
    language->addWidget(Check("UsesPDF", "Preview in PDF-format"), 2, 0, 1, 3);
    auto* testPrint = new QPushButton("Test Print");
    testPrint->setObjectName("Button2");
    language->addWidget(testPrint, 2, 3);
    grid->addLayout(language, 1, 1, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 2);

    connect(standard, &QCheckBox::clicked, this, [this](bool on) {
        if (on) m_printers->setCurrentIndex(-1);
    });
    connect(m_printers, &QComboBox::currentIndexChanged, this,
            [standard](int index) { standard->setChecked(index < 0); });
    connect(landscape, &QCheckBox::clicked, this, [this](bool on) {
        if (PrintForm()) PrintForm()->Engine().SetLandscape(on);
    });
    connect(download, &QPushButton::clicked, this, [this] { DownloadClick(); });
    connect(testPrint, &QPushButton::clicked, this, [this] { TestPrintClick(); });
    connect(speed, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(fontButton, &QPushButton::clicked, this, [this] { FontButtonClick(); });
    connect(devices, &QPushButton::clicked, this, [this] { DevicesAndPrintersClick(); });
    connect(items, &QToolButton::clicked, this, [this] { DevicesAndPrintersClick(); });
    connect(logo, &QCheckBox::clicked, this, [this] { LogoClick(); });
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
    if (watched == m_fontHeader->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        FontButtonClick();
        return true;
    }
    return TDialogForm::eventFilter(watched, event);
}

void TPrintSetupForm::Log(const std::string& line) const {
    if (m_options.log)
        m_options.log(line);
    else
        LogLine(line);
}

void TPrintSetupForm::ShowModal() { RunModal(); }

void TPrintSetupForm::showEvent(QShowEvent* event) {
    TDialogForm::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TPrintSetupForm::FormShow() {
    SettingsStore& s = m_context.settings;
    auto check = [this](const char* name, bool on) { findChild<QCheckBox*>(name)->setChecked(on); };
    auto text = [this](const char* name, const std::string& value) {
        findChild<QLineEdit*>(name)->setText(QString::fromStdString(value));
    };
    const QString printerName = QString::fromStdString(s.GetSetting("DefaultPrinterName"));
    check("Orientering", s.GetSettingBool("RotatedView"));
    check("VisSkriver", s.GetSettingInt("Skriver_VisDialog") == 1);

    m_printers->blockSignals(true);
    m_printers->clear();
    m_printers->addItems(m_options.printers ? m_options.printers()
                                            : QPrinterInfo::availablePrinterNames());
    const int index = s.GetSettingInt("Skriver_Index");
    m_printers->setCurrentIndex(index >= 0 && index < m_printers->count() ? index : -1);
    m_printers->blockSignals(false);
    check("StandardSkriver", m_printers->currentIndex() < 0);
    if (!printerName.isEmpty()) {
        const int found =
            m_printers->findText(printerName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) m_printers->setCurrentIndex(found);
    }

    check("FortryktBrev", s.GetSettingInt("Skriver_FortryktHeader") == 1);
    text("topp", std::to_string(s.GetSettingInt("Skriver_ToppMarg")));
    text("bunn", std::to_string(s.GetSettingInt("Skriver_BunnMarg")));
    text("venstre", std::to_string(s.GetSettingInt("Skriver_VenstreMarg")));
    text("hoyre", std::to_string(s.GetSettingInt("Skriver_HoyreMarg")));
    text("Giro", std::to_string(s.GetSettingInt("Girojustering")));
    check("BrevSidenummer", s.GetSettingInt("Skriver_BrevSidenummer") == 1);
    check("konvolutt", s.GetSettingInt("Skriver_Konvolutt") == 1);
    text("LogoJust", s.GetSetting("Skriver_Logojustering"));
    check("LHJH", s.GetSettingInt("PrnLHJH") == 1);
    m_fontHeader->setCurrentText(QString::fromStdString(s.GetSetting("Skriver_HeaderFont")));
    check("UseLang", s.GetSettingBool("UseTranselate"));
    const std::string language = s.GetSetting("TranselateLang");
    text("LangExt", language.empty() ? "uk" : language);
    check("Logo", s.GetSettingBool("UseLogo"));
    check("PrintOwner", s.GetSettingBool("PrintOwnerInfo"));
    const QString code = findChild<QLineEdit*>("LangExt")->text();
    if (!code.isEmpty() && PrintForm())
        PrintForm()->Engine().Translation().SetLanguage(code.toStdString());
    check("PrintColorLines", s.GetSettingBool("PrintColorLines"));
    const int gray = s.GetSettingInt("GrayColorFill");
    m_grayColorBox->setCurrentIndex(gray >= 0 && gray < m_grayColorBox->count() ? gray : -1);
    text("LogoAdjust", s.GetSetting("Skriver_Logojustering"));
    check("UsesPDF", s.GetSettingBool("UsePDFpreview"));
}

void TPrintSetupForm::FormClose() {
    TDialogForm::FormClose();
    SettingsStore& s = m_context.settings;
    auto checked = [this](const char* name) { return findChild<QCheckBox*>(name)->isChecked(); };
    auto edit = [this](const char* name) { return findChild<QLineEdit*>(name); };
    const int index = m_printers->currentIndex();
    s.PutSettingInt("Skriver_Index", index);
    s.PutSettingBool("RotatedView", checked("Orientering"));
    s.PutSettingInt("Skriver_VisDialog", checked("VisSkriver") ? 1 : 0);
    s.PutSettingInt("Skriver_FortryktHeader", checked("FortryktBrev") ? 1 : 0);
    s.PutSettingInt("Skriver_ToppMarg", WholeNumber(edit("topp"), 25));
    s.PutSettingInt("Skriver_BunnMarg", WholeNumber(edit("bunn"), 25));
    s.PutSettingInt("Skriver_VenstreMarg", WholeNumber(edit("venstre"), 25));
    s.PutSettingInt("Skriver_HoyreMarg", WholeNumber(edit("hoyre"), 25));
    s.PutSettingInt("Girojustering", WholeNumber(edit("Giro"), -4));
    s.PutSettingInt("Skriver_BrevSidenummer", checked("BrevSidenummer") ? 1 : 0);
    s.PutSettingInt("Skriver_Konvolutt", checked("konvolutt") ? 1 : 0);
    s.PutSetting("Skriver_Logojustering", edit("LogoJust")->text().toStdString());
    s.PutSettingInt("PrnLHJH", checked("LHJH") ? 1 : 0);
    s.PutSetting("Skriver_HeaderFont", m_fontHeader->currentText().toStdString());
    s.PutSettingBool("UseTranselate", checked("UseLang"));
    s.PutSetting("TranselateLang", edit("LangExt")->text().toStdString());
    s.PutSetting("DefaultPrinterName", index >= 0 ? m_printers->itemText(index).toStdString() : "");
    s.PutSettingBool("UseLogo", checked("Logo"));
    s.PutSettingBool("PrintOwnerInfo", checked("PrintOwner"));
    s.PutSettingBool("PrintColorLines", checked("PrintColorLines"));
    s.PutSettingInt("GrayColorFill", m_grayColorBox->currentIndex());
    s.PutSettingInt("Skriver_Logojustering", WholeNumber(edit("LogoAdjust"), 0));
    s.PutSettingBool("UsePDFpreview", checked("UsesPDF"));
    // PDF files open in the desktop's own viewer here; there is no viewer program to fetch.
}

void TPrintSetupForm::DownloadClick() {
    const std::string code = findChild<QLineEdit*>("LangExt")->text().toStdString();
    if (!PrintForm()) return;
    PrintTranslation& translation = PrintForm()->Engine().Translation();
    translation.SetLanguage(code);
    const QString question = QString::fromStdString(
        "Do you want to download the translation file " + code +
        "? If you have updated this file, it will be overwritten by the one you download now.");
    if (!AskYesNo(m_context, question, false)) return;
    const std::string remote = LanguageFileRemoteName(code);
    if (m_options.fetch)
        m_options.fetch(translation.LanguageFileName(), remote);
    else
        Log("FEIL: Kan ikkje laste ned " + remote + " til " + translation.LanguageFileName() +
            ": nedlasting er ikkje tilgjengeleg");
}

void TPrintSetupForm::TestPrintClick() {
    if (!PrintForm()) return;
    PrintEngine& engine = PrintForm()->Engine();
    engine.SetJobName("TEST");
    engine.UseTestPrintout();
    PrintForm()->PrintJob();
}

void TPrintSetupForm::SpeedButton1Click() {
    if (!PrintForm()) return;
    PrintTranslation& translation = PrintForm()->Engine().Translation();
    translation.SetLanguage(findChild<QLineEdit*>("LangExt")->text().toStdString());
    std::error_code error;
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
        if (ok) chosen = font.family();
    }
    if (!chosen.isEmpty()) m_fontHeader->setCurrentText(chosen);
}

void TPrintSetupForm::DevicesAndPrintersClick() {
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
    m_logoError->setText(QString::fromStdString("Finn ikkje " + file));
    std::error_code error;
    m_logoError->setVisible(findChild<QCheckBox*>("Logo")->isChecked() &&
                            !std::filesystem::exists(file, error));
}

void ShowPrintSetup(const DialogContext& context, TPrintSetupForm::Options options,
                    QWidget* parent) {
    QPointer<TPrintSetupForm> dialog = new TPrintSetupForm(context, std::move(options), parent);
    dialog->ShowModal();
    delete dialog.data();
}

}  // namespace tavlesrv
