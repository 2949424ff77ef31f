/*
 * Edits the company setup on three tabs: company details, department names with hour accounts, and
 * five free-text lists. Each non-spontaneous show fills the line edits from settings through the
 * FieldKey tables, which tie a widget object name to a settings key, and loads each text page from
 * its file. Closing writes every key back and saves the text pages. Widgets are found again by
 * object name, so the names given to Edit must match the tables. A page whose file could not be
 * read becomes read-only and is not written back.
 */
#include "ui/frame/TOppsettDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStringList>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "base/FileIO.h"
#include "base/LogHook.h"
#include "base/TextCodec.h"
#include "base/TextFile.h"
#include "base/TextUtils.h"
#include "ui/frame/ModalDialog.h"

namespace tavlesrv {

namespace {

namespace fs = std::filesystem;

// Links a line edit's object name to the settings key it shows and stores.
struct FieldKey {
    const char* field;
    const char* key;
};

// The company page in the order of its table, without the web address (read last).
constexpr FieldKey kCompanyFields[] = {
    {"bNavn", "Firma_Navn"},           {"bPostAdr", "Firma_PostAdresse"},
    {"bGateAdr", "Firma_GateAdresse"}, {"bPostNr", "Firma_PostNr"},
    {"bPostSted", "Firma_PostSted"},   {"bEmail", "Firma_Epost"},
    {"bOrgnr", "Firma_OrgNr"},         {"bKontoNr", "Firma_KontoNr"},
    {"bTelefon", "Firma_Telefon"},     {"bTelefax", "Firma_Telefax"},
    {"bMobil", "Firma_Mobil"},         {"Firma_Kode", "Firma_Kode"},
};

// The rows of the department page; entry n sits beside kHourAccounts entry n.
constexpr FieldKey kDepartments[] = {
    {"avdeling1", "Avdeling1"}, {"avdeling2", "Avdeling2"}, {"avdeling3", "Avdeling3"},
    {"avdeling4", "Avdeling4"}, {"avdeling5", "Avdeling5"}, {"avdeling6", "Avdeling6"},
    {"avdeling7", "Avdeling7"}, {"avdeling8", "Avdeling8"},
};

// The first eight fill the rows beside the departments, and the ninth is the sick-pay account
// shown alone below them. From entry five on, the field names start with a capital letter, and
// lookup by name matches case exactly.
constexpr FieldKey kHourAccounts[] = {
    {"timekonto1", "Arbeid_Timekonto1"},     {"timekonto2", "Arbeid_Timekonto2"},
    {"timekonto3", "Arbeid_Timekonto3"},     {"timekonto4", "Arbeid_Timekonto4"},
    {"Timekonto5", "Arbeid_Timekonto5"},     {"Timekonto6", "Arbeid_Timekonto6"},
    {"Timekonto7", "Arbeid_Timekonto7"},     {"Timekonto8", "Arbeid_Timekonto8"},
    {"Timekonto9", "Arbeid_Sykelønnskonto"},
};

constexpr FieldKey kWebAddress{"internett", "HTML_HomePage"};

// The company keys in the order they are written on close (before Firma_NoVAT).
constexpr FieldKey kCompanySaveOrder[] = {
    {"bNavn", "Firma_Navn"},           {"bPostAdr", "Firma_PostAdresse"},
    {"bGateAdr", "Firma_GateAdresse"}, {"bPostNr", "Firma_PostNr"},
    {"bPostSted", "Firma_PostSted"},   {"bEmail", "Firma_Epost"},
    {"bTelefon", "Firma_Telefon"},     {"bTelefax", "Firma_Telefax"},
    {"bMobil", "Firma_Mobil"},         {"bOrgnr", "Firma_OrgNr"},
    {"bKontoNr", "Firma_KontoNr"},     {"Firma_Kode", "Firma_Kode"},
};

struct TextPageInfo {
    const char* area;
    const char* title;
};

// Indexed by TextPage, so this order must follow that enum; BuildTextPage creates the tabs and
// fills m_texts in this order.
constexpr TextPageInfo kTextPages[TOppsettDialog::TextPageCount] = {
    {"Memo", "Standardtekster"},         {"SdtTekst", "Tekst for henting av vare"},
    {"StdTekst2", "Salstekster"},        {"Bransjetekst", "Bransjer"},
    {"Leveringstekst", "Leveringsmåte"},
};

// Written on close in this order: standard, sales, goods, trades, delivery.
constexpr TOppsettDialog::TextPage kSaveOrder[] = {
    TOppsettDialog::StandardTexts, TOppsettDialog::SalesTexts, TOppsettDialog::GoodsTexts,
    TOppsettDialog::Trades, TOppsettDialog::Delivery};

QLabel* Caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace

TOppsettDialog::TOppsettDialog(const DialogContext& context, QWidget* parent)
    : TOppsettDialog(context, Options{}, parent) {}

TOppsettDialog::TOppsettDialog(const DialogContext& context, Options options, QWidget* parent)
    : TDialogForm("OppsettDialog", context, QSize(kClientWidth, kClientHeight), parent),
      m_options(std::move(options)) {
    SetHeaderText(kHeader);
    setWindowTitle(kHeader);

    auto* column = new QVBoxLayout(ClientArea());
    column->setContentsMargins(12, 4, 12, 12);
    m_pageControl = new QTabWidget(ClientArea());
    m_pageControl->setObjectName("PageControl1");
    column->addWidget(m_pageControl);

    auto* company = new QWidget;
    company->setObjectName("FirmaSheet");
    BuildCompanyPage(company);
    m_pageControl->addTab(company, "&Firma");

    auto* departments = new QWidget;
    departments->setObjectName("AvdelingSheet");
    BuildDepartmentPage(departments);
    m_pageControl->addTab(departments, "&Avdeling");

    auto* texts = new QWidget;
    texts->setObjectName("TeksterSheet");
    BuildTextPage(texts);
    m_pageControl->addTab(texts, "&Tekster");
}

TOppsettDialog::~TOppsettDialog() = default;

// Every line edit is created here so that its object name is set, which Field relies on.
QLineEdit* TOppsettDialog::Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumHeight(28);
    return edit;
}

// Looks the edit up by object name among all descendants. FormShow and FormClose use the result
// without a check, so each name in the tables needs a matching Edit.
QLineEdit* TOppsettDialog::Field(const char* name) const { return findChild<QLineEdit*>(name); }

void TOppsettDialog::BuildCompanyPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Left: label, field; a gap; right: label, field.
    grid->setColumnStretch(1, 3);
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(4, 2);

    const auto left = [&](int row, const QString& label, QWidget* field) {
        QLabel* caption = Caption(label, page);
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
    };
    const auto right = [&](int row, const QString& label, QWidget* field) {
        QLabel* caption = Caption(label, page);
        caption->setBuddy(field);
        grid->addWidget(caption, row, 3);
        grid->addWidget(field, row, 4);
    };

    left(0, "Firmanavn", Edit("bNavn", page));
    left(1, "Postadresse", Edit("bPostAdr", page));
    left(2, "Gateadresse", Edit("bGateAdr", page));
    auto* postLine = new QHBoxLayout;
    postLine->setSpacing(6);
    QLineEdit* postNr = Edit("bPostNr", page);
    // The postal number is fixed at 70 pixels and the place name takes the rest of the line.
    postNr->setFixedWidth(70);
    postLine->addWidget(postNr);
    postLine->addWidget(Edit("bPostSted", page), 1);
    QLabel* postCaption = Caption("Poststed", page);
    // The caption's mnemonic goes to the postal number, the first field of the pair.
    postCaption->setBuddy(postNr);
    grid->addWidget(postCaption, 3, 0);
    grid->addLayout(postLine, 3, 1);
    left(4, "E-post", Edit("bEmail", page));
    left(5, "Internett", Edit("internett", page));
    left(6, "Org.nr.", Edit("bOrgnr", page));
    left(7, "Kontonr.", Edit("bKontoNr", page));

    right(0, "Telefon", Edit("bTelefon", page));
    right(1, "Telefax", Edit("bTelefax", page));
    right(2, "Mobil", Edit("bMobil", page));
    QLineEdit* code = Edit("Firma_Kode", page);
    QLabel* codeCaption = Caption("Intern firma/avdelings-kode:", page);
    codeCaption->setBuddy(code);
    // The code caption spans both right-hand columns at the bottom of row 4, and its field sits
    // under it in row 5.
    grid->addWidget(codeCaption, 4, 3, 1, 2, Qt::AlignBottom);
    grid->addWidget(code, 5, 3, 1, 2);

    m_useMva = new QCheckBox("Ikkje MVA oppgåvepliktig", page);
    m_useMva->setObjectName("UseMVA");
    grid->addWidget(m_useMva, 6, 3, 1, 2);
    // Row 8 takes all spare height, which keeps the rows at the top of the page.
    grid->setRowStretch(8, 1);
}

void TOppsettDialog::BuildDepartmentPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 12, 16, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(1, 140);
    grid->setColumnStretch(2, 1);

    QLabel* hourHeader = Caption("Time&konto", page);
    QLabel* departmentHeader = Caption("&Avdeling", page);
    grid->addWidget(hourHeader, 0, 1);
    grid->addWidget(departmentHeader, 0, 2);
    // Column 0 stays empty in these rows; only the sick-pay caption uses it.
    for (int row = 0; row < 8; ++row) {
        QLineEdit* hour = Edit(kHourAccounts[row].field, page);
        hour->setFixedWidth(140);
        QLineEdit* department = Edit(kDepartments[row].field, page);
        grid->addWidget(hour, row + 1, 1);
        grid->addWidget(department, row + 1, 2);
        // Each header's mnemonic jumps to the first field of its column.
        if (row == 0) {
            hourHeader->setBuddy(hour);
            departmentHeader->setBuddy(department);
        }
    }
    // A 10-pixel gap separates the eight pairs from the sick-pay line.
    grid->setRowMinimumHeight(9, 10);
    QLineEdit* illness = Edit(kHourAccounts[8].field, page);
    illness->setFixedWidth(140);
    QLabel* illnessCaption = Caption("Sykelønn", page);
    illnessCaption->setBuddy(illness);
    grid->addWidget(illnessCaption, 10, 0);
    grid->addWidget(illness, 10, 1);
    grid->setRowStretch(11, 1);
}

void TOppsettDialog::BuildTextPage(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* label = new QLabel("Standardtekster som  brukes i dette programmet", page);
    label->setObjectName("Label1");
    column->addWidget(label);

    m_textPageControl = new QTabWidget(page);
    m_textPageControl->setObjectName("PageControl2");
    column->addWidget(m_textPageControl, 1);
    QFont textFont("Segoe UI");
    textFont.setPixelSize(15);
    for (int index = 0; index < TextPageCount; ++index) {
        auto* area = new QPlainTextEdit;
        area->setObjectName(kTextPages[index].area);
        area->setFont(textFont);
        // No wrapping, so each editor line is one line of the file.
        area->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_textPageControl->addTab(area, kTextPages[index].title);
        m_texts[index] = area;
    }
}

std::string TOppsettDialog::TextFileName(TextPage page, const std::string& programPath) {
    // Standard and delivery texts are named after the program file, keeping only its file name,
    // with the extensions txt and txl; the other three pages have fixed names.
    switch (page) {
        case StandardTexts:
            return fs::path(ChangeExtension(programPath, "txt")).filename().string();
        case GoodsTexts:
            return "FIRMA.TXV";
        case SalesTexts:
            return "FIRMA.TXP";
        case Trades:
            return "FIRMA.TXB";
        case Delivery:
            return fs::path(ChangeExtension(programPath, "txl")).filename().string();
        // Not a page, so it gets an empty name.
        case TextPageCount:
            break;
    }
    return {};
}

std::string TOppsettDialog::TextFilePath(TextPage page) const {
    const SettingsStore& settings = m_context.settings;
    // Joined by plain string concatenation, with no separator added.
    return settings.SettingsFolder() + TextFileName(page, settings.ProgramPath());
}

void TOppsettDialog::ShowModal() { RunModal(); }

void TOppsettDialog::showEvent(QShowEvent* event) {
    TDialogForm::showEvent(event);
    // A window coming back from the task bar is not shown anew.
    if (!event->spontaneous()) FormShow();
}

void TOppsettDialog::FormShow() {
    SettingsStore& settings = m_context.settings;
    const auto fill = [&](const FieldKey& entry) {
        Field(entry.field)->setText(QString::fromStdString(settings.GetSetting(entry.key)));
    };
    // Keys are read in table order, with the web address last.
    for (const FieldKey& entry : kCompanyFields) fill(entry);
    m_useMva->setChecked(settings.GetSettingBool("Firma_NoVAT"));
    for (const FieldKey& entry : kDepartments) fill(entry);
    for (const FieldKey& entry : kHourAccounts) fill(entry);
    fill(kWebAddress);

    for (int page = 0; page < TextPageCount; ++page) LoadTextPage(static_cast<TextPage>(page));
}

int TOppsettDialog::ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                                  const TextFileFailureHandler& onFailure) {
    // Cleared first, so a failed open also leaves no lines.
    lines.clear();
    TextFile file(TextEncoding::Windows1252, onFailure);
    // A non-zero code means failure; the file is read as Windows-1252.
    if (const int code = OpenTextRead(file, path)) return code;
    for (;;) {
        std::string line;
        bool atEnd = false;
        if (const int code = ReadTextLine(file, line, atEnd)) {
            // A read error discards the lines read so far, so a partial file is never shown.
            lines.clear();
            return code;
        }
        if (atEnd) break;
        lines.push_back(std::move(line));
    }
    // The close result becomes the final code, so a failure on close also fails the load.
    return CloseTextFile(file);
}

void TOppsettDialog::LoadTextPage(TextPage page) {
    QPlainTextEdit* area = m_texts[page];
    // Reset on every load, since the dialog may be shown again after an earlier failure.
    area->clear();
    area->setReadOnly(false);
    m_loadFailed[page] = false;

    const std::string path = TextFilePath(page);
    std::error_code error;
    // A file whose presence cannot even be told counts as one that failed to load.
    const bool exists = fs::exists(path, error) || error;
    // A missing file leaves an empty, editable page that is not marked as failed, so closing
    // creates the file from whatever was typed.
    if (!exists) return;

    std::vector<std::string> lines;
    // When the Options reader is set, it replaces the file reading entirely, including its failure
    // handler.
    const int code = m_options.readLines ? m_options.readLines(path, lines)
                                         : ReadTextLines(path, lines, m_options.onFileFailure);
    if (code != 0) {
        // The page stays empty and read-only, and the file is left alone on close: writing
        // the empty page back would destroy the texts that could not be read.
        m_loadFailed[page] = true;
        area->setReadOnly(true);
        // Only the standard texts report a failure to the user; the other pages just stay
        // read-only.
        if (page == StandardTexts) ShowMessage(kStandardTextsFailed);
        return;
    }
    QStringList text;
    text.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) text << QString::fromStdString(line);
    // The lines are joined with plain newlines.
    area->setPlainText(text.join(u'\n'));
}

void TOppsettDialog::FormClose() {
    // The base class runs first; then keys are written in this order: departments, hour accounts,
    // company, Firma_NoVAT, web address.
    TDialogForm::FormClose();
    SettingsStore& settings = m_context.settings;
    const auto put = [&](const FieldKey& entry) {
        settings.PutSetting(entry.key, Field(entry.field)->text().toStdString());
    };
    for (const FieldKey& entry : kDepartments) put(entry);
    for (const FieldKey& entry : kHourAccounts) put(entry);
    for (const FieldKey& entry : kCompanySaveOrder) put(entry);
    settings.PutSettingBool("Firma_NoVAT", m_useMva->isChecked());
    put(kWebAddress);

    for (const TextPage page : kSaveOrder) SaveTextPage(page);
}

void TOppsettDialog::SaveTextPage(TextPage page) {
    const std::string path = TextFilePath(page);
    if (m_loadFailed[page]) {
        LogLine("FEIL: " + path + " kunne ikkje lesast og er ikkje skriven på nytt.");
        return;
    }
    // Not toPlainText(): it turns every no-break space into a plain one.
    QString text = m_texts[page]->document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    std::string bytes;
    // An empty page writes an empty file. Otherwise every line ends in CRLF, so "a\nb" gives
    // "a\r\nb\r\n", and a trailing newline adds an empty last line, so "a\n" gives "a\r\n\r\n".
    if (!text.isEmpty())
        for (const QString& line : text.split(u'\n'))
            bytes += Utf8ToCp1252(line.toStdString()) + "\r\n";
    // All or nothing: a full disk must not leave the operator's texts cut short.
    if (const std::error_code error = WriteFileAtomically(path, bytes)) {
        const std::string message = "Feil under oppretting av ny fil: " + path + "  (" +
                                    std::to_string(error.value()) + ")";
        // The failure goes to the Options handler when one is set, otherwise to the text-file log;
        // in both cases the user also sees a message.
        if (m_options.onFileFailure)
            m_options.onFileFailure(message);
        else
            LogTextFileFailure(message);
        ShowMessage(QString("Feil under skriving av fila %1.").arg(QString::fromStdString(path)));
    }
}

void ShowCompanySetup(const DialogContext& context, QWidget* parent) {
    // A new dialog is made for each call, so its fields are read from the settings as they are
    // when it is shown.
    ShowModalThenDelete(new TOppsettDialog(context, parent));
}

}  // namespace tavlesrv
