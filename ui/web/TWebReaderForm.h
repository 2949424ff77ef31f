#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "base/Version.h"
#include "base/LogSink.h"
#include "ui/frame/TDialogSizeableForm.h"

class QComboBox;
class QToolButton;

namespace tavlesrv {

class WebView;

// The package's small web browser: an address box and a go button in the header, the web
// view (the module tavlesrv-webview.so) in the body. Without the module the body says which
// package to install, and the address box still works. Deleted when it closes; the next
// opening makes a new one.
class TWebReaderForm : public TDialogSizeableForm {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 966;
    static constexpr int kClientHeight = 448;
    static constexpr const char* kHeader = "Nettleser";
    static constexpr const char* kCaption = "Solbrekk nettleser";
    static constexpr const char* kHomePageKey = "NettleserHjemmeside";
    static constexpr const char* kAskHomePage = "Opne nettside";
    // The engine's user data, under the package's tmp folder.
    static constexpr const char* kProfileFolder = "nettlesar";

    struct Options {
        // Where the web view module is looked for; empty: WebViewModule::DefaultFolder().
        QString moduleFolder;
        // The package's tmp folder, ending in "/"; null: the system's temporary folder.
        std::function<std::string()> tmpFolder;
        // --caption: the caption instead of kCaption when not empty.
        QString captionOverride;
        // The addresses named on the command line; the first is opened.
        QStringList arguments;
        // Opened at the first start when no home page is given.
        QString makerSite = QString::fromLatin1(kMakerSite);
        // Where "FEIL:" lines go; null: the log.
        LogSink log;
    };

    // The address box's fixed list, sorted.
    static const QStringList& PresetSites();
    // An address another part sets before showing the window; kept for the whole run.
    static QString WebAddress();
    static void SetWebAddress(const QString& address);

    TWebReaderForm(const DialogContext& context, Options options, QWidget* parent = nullptr);
    ~TWebReaderForm() override;

    // Go: the box's text by the address rule ("http://" in front when it has no "://").
    void Go();
    // Puts text into the box and goes there.
    void Open(const QString& address);

    bool HasWebView() const { return m_view != nullptr; }
    QString PageTitle() const;
    QUrl PageAddress() const;
    QComboBox* Edit1() const { return m_edit1; }
    QToolButton* Button1() const { return m_button1; }
    // The body's message when the web view module is missing (null when it is there).
    QLabel* ModuleMessage() const { return m_moduleMessage; }

signals:
    // The engine's load-finished and title, passed on.
    void PageLoaded(bool ok);
    void PageTitleChanged(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    void FormActivate() override;
    void SettingsClicked() override;

private:
    void BuildReaderLayout();
    void StartPage();
    QString Caption() const;
    QString ProfileFolder() const;

    Options m_options;
    QComboBox* m_edit1 = nullptr;
    QToolButton* m_button1 = nullptr;
    QLabel* m_moduleMessage = nullptr;
    std::unique_ptr<WebView> m_view;
    bool m_pageShown = false;  // a page has finished loading: activation reloads it
    bool m_goPending = false;  // Enter and the drop-down both report one choice
};

}  // namespace tavlesrv
