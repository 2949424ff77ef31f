/*
 * Builds the setup dialog as one column of labelled edits and check boxes, and ties each control
 * to a settings key through m_bindings. The bindings are the only link between controls and
 * settings. showEvent fills every control from the current settings on a show made by the program.
 * FormClose writes every control back, then warns when m_standard is checked but the web view
 * module cannot be loaded. ShowWebReaderSetup runs the dialog modally and frees it afterwards.
 */
#include "ui/web/TWebReaderSetupForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/LogHook.h"
#include "ui/frame/ModalDialog.h"
#include "ui/web/WebViewModule.h"

namespace tavlesrv {

namespace {

constexpr const char* kStandardCaption = "Bruk Kvernstad som nettlesar";
constexpr const char* kStandardNote =
    "Bruk dette valet dersom du vil opne nettlenker i Kvernstad, uten å starte din eigen "
    "nettlesar.";

}  // namespace

TWebReaderSetupForm::TWebReaderSetupForm(const DialogContext& context, QWidget* parent)
    : TWebReaderSetupForm(context, Options{}, parent) {}

TWebReaderSetupForm::TWebReaderSetupForm(const DialogContext& context, Options options,
                                         QWidget* parent)
    : TDialogForm("WebReaderSetupForm", context, QSize(kClientWidth, kClientHeight), parent),
      m_options(std::move(options)) {
    SetHeaderText(kHeader);
    setWindowTitle(kHeader);
    if (!m_options.log) m_options.log = ProcessLogSink();

    // This call installs the layout on ClientArea. AddEdit finds it through
    // ClientArea()->layout(), so the layout must exist before the first AddEdit.
    auto* column = new QVBoxLayout(ClientArea());
    column->setContentsMargins(24, 12, 24, 16);
    column->setSpacing(6);
    QLineEdit* homePage = AddEdit("homepage", "Heimeside:");
    QLineEdit* packageWeb = AddEdit("fpweb", "Kvernstad WEB:");
    m_standard = new QCheckBox(kStandardCaption, ClientArea());
    m_standard->setObjectName("standard");
    column->addWidget(m_standard);
    auto* note = new QLabel(kStandardNote, ClientArea());
    note->setObjectName("StandardNote");
    note->setWordWrap(true);
    column->addWidget(note);
    column->addSpacing(8);
    auto* line = new QFrame(ClientArea());
    line->setObjectName("Separator");
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    column->addSpacing(8);
    QLineEdit* videoLink = AddEdit("VideoLink", "Videkomøtelenke:");
    QLineEdit* linkText = AddEdit("LinkText", "Tekst som skal kopierast til utklippstavla:");
    auto* chrome = new QCheckBox("Bruk Google Chrome som klient for videomøte", ClientArea());
    chrome->setObjectName("Chrome");
    column->addWidget(chrome);
    column->addStretch(1);

    // Each binding has exactly one control set, and the check pointer decides whether the key is
    // handled as a boolean or as text.
    m_bindings = {
        {"NettleserHjemmeside", nullptr, homePage}, {"KvernstadWEB", nullptr, packageWeb},
        {"StandardNettleser", m_standard, nullptr}, {"ChromeForVideo", chrome, nullptr},
        {"VideoMeeting", nullptr, videoLink},       {"VideoCopyText", nullptr, linkText},
    };
}

QLineEdit* TWebReaderSetupForm::AddEdit(const char* name, const QString& caption) {
    auto* layout = static_cast<QVBoxLayout*>(ClientArea()->layout());
    auto* label = new QLabel(caption, ClientArea());
    auto* edit = new QLineEdit(ClientArea());
    edit->setObjectName(name);
    edit->setMinimumHeight(28);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addSpacing(6);
    return edit;
}

void TWebReaderSetupForm::ShowModal() { RunModal(); }

void TWebReaderSetupForm::showEvent(QShowEvent* event) {
    TDialogForm::showEvent(event);
    // A spontaneous show, such as restoring a minimized window, returns here, so edits that are
    // not yet saved are not overwritten.
    if (event->spontaneous()) return;
    SettingsStore& settings = m_context.settings;
    for (const Binding& binding : m_bindings) {
        if (binding.check)
            binding.check->setChecked(settings.GetSettingBool(binding.key));
        else
            binding.edit->setText(QString::fromStdString(settings.GetSetting(binding.key)));
    }
}

void TWebReaderSetupForm::FormClose() {
    TDialogForm::FormClose();
    SettingsStore& settings = m_context.settings;
    // Every binding is written in list order whether the dialog was accepted or not, and before
    // the module check that follows.
    for (const Binding& binding : m_bindings) {
        if (binding.check)
            settings.PutSettingBool(binding.key, binding.check->isChecked());
        else
            settings.PutSetting(binding.key, binding.edit->text().toStdString());
    }
    // The web view comes as a package, never as a download: the settings above stay stored
    // whatever the answer.
    if (m_standard->isChecked() &&
        WebViewModule::Load(m_options.moduleFolder, m_options.log).factory == nullptr)
        ShowMessage(WebViewModule::kMissingMessage);
}

void ShowWebReaderSetup(const DialogContext& context, TWebReaderSetupForm::Options options,
                        QWidget* parent) {
    // Ownership passes to ShowModalThenDelete, which frees the dialog after it closes.
    ShowModalThenDelete(new TWebReaderSetupForm(context, std::move(options), parent));
}

}  // namespace tavlesrv
