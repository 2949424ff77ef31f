#include "ui/web/TWebReaderSetupForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QPointer>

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

const TWebReaderSetupForm::Binding (&TWebReaderSetupForm::Bindings())[6] {
    static const Binding bindings[6] = {
        {"homepage", "NettleserHjemmeside", false}, {"fpweb", "KvernstadWEB", false},
        {"standard", "StandardNettleser", true},    {"Chrome", "ChromeForVideo", true},
        {"VideoLink", "VideoMeeting", false},       {"LinkText", "VideoCopyText", false},
    };
    return bindings;
}

TWebReaderSetupForm::TWebReaderSetupForm(const DialogContext& context, QWidget* parent)
    : TWebReaderSetupForm(context, Options{}, parent) {}

TWebReaderSetupForm::TWebReaderSetupForm(const DialogContext& context, Options options,
                                         QWidget* parent)
    : TDialogForm("WebReaderSetupForm", context, QSize(kClientWidth, kClientHeight), parent),
      m_options(std::move(options)) {
    SetHeaderText(kHeader);
    setWindowTitle(kHeader);
    if (!m_options.log) m_options.log = ProcessLogSink();

    auto* column = new QVBoxLayout(ClientArea());
    column->setContentsMargins(24, 12, 24, 16);
    column->setSpacing(6);
    AddEdit("homepage", "Heimeside:");
    AddEdit("fpweb", "Kvernstad WEB:");
    auto* standard = new QCheckBox(kStandardCaption, ClientArea());
    standard->setObjectName("standard");
    column->addWidget(standard);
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
    AddEdit("VideoLink", "Videkomøtelenke:");
    AddEdit("LinkText", "Tekst som skal kopierast til utklippstavla:");
    auto* chrome = new QCheckBox("Bruk Google Chrome som klient for videomøte", ClientArea());
    chrome->setObjectName("Chrome");
    column->addWidget(chrome);
    column->addStretch(1);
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
    if (event->spontaneous()) return;
    SettingsStore& settings = m_context.settings;
    for (const Binding& binding : Bindings()) {
        if (binding.checkBox)
            findChild<QCheckBox*>(binding.control)->setChecked(settings.GetSettingBool(binding.key));
        else
            findChild<QLineEdit*>(binding.control)
                ->setText(QString::fromStdString(settings.GetSetting(binding.key)));
    }
}

void TWebReaderSetupForm::FormClose() {
    TDialogForm::FormClose();
    SettingsStore& settings = m_context.settings;
    for (const Binding& binding : Bindings()) {
        if (binding.checkBox)
            settings.PutSettingBool(binding.key, findChild<QCheckBox*>(binding.control)->isChecked());
        else
            settings.PutSetting(binding.key,
                                findChild<QLineEdit*>(binding.control)->text().toStdString());
    }
    // The web view comes as a package, never as a download: the settings above stay stored
    // whatever the answer.
    if (findChild<QCheckBox*>("standard")->isChecked() &&
        WebViewModule::Load(m_options.moduleFolder, m_options.log).factory == nullptr)
        ShowMessage(WebViewModule::kMissingMessage);
}

void ShowWebReaderSetup(const DialogContext& context, TWebReaderSetupForm::Options options,
                        QWidget* parent) {
    ShowModalThenDelete(new TWebReaderSetupForm(context, std::move(options), parent));
}

}  // namespace tavlesrv
