#pragma once

#include <QString>
#include <vector>

#include "base/LogSink.h"
#include "ui/frame/TDialogForm.h"

class QCheckBox;
class QLineEdit;

namespace tavlesrv {

// The web reader's setup ("Oppsett av nettlesar"): home page, the package's web service, the
// package as the opener of web links, the video-meeting link and its text, Chrome for video
// meetings. Read from the current settings section when shown, written back on close
// however it is closed.
class TWebReaderSetupForm : public TDialogForm {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 632;
    static constexpr int kClientHeight = 618;
    static constexpr const char* kHeader = "Oppsett av nettlesar";

    struct Options {
        // Where the web view module is looked for; empty: WebViewModule::DefaultFolder().
        QString moduleFolder;
        // Where the module's "FEIL:" line goes; null: the log.
        LogSink log;
    };

    TWebReaderSetupForm(const DialogContext& context, Options options, QWidget* parent = nullptr);
    explicit TWebReaderSetupForm(const DialogContext& context, QWidget* parent = nullptr);

    // Shows the window modally and returns when it has closed (or was deleted).
    void ShowModal();

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;

private:
    QLineEdit* AddEdit(const char* name, const QString& caption);

    // One setting and the control that shows it: a check box or an edit.
    struct Binding {
        const char* key;
        QCheckBox* check = nullptr;
        QLineEdit* edit = nullptr;
    };

    Options m_options;
    QCheckBox* m_standard = nullptr;
    // Every setting of the dialog, in the order the keys are written on close.
    std::vector<Binding> m_bindings;
};

// Creates the setup dialog, shows it modally and frees it when it has closed.
void ShowWebReaderSetup(const DialogContext& context, TWebReaderSetupForm::Options options,
                        QWidget* parent = nullptr);

}  // namespace tavlesrv
