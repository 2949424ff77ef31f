#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;

namespace tavlesrv {

// One web page in a widget. The web view module (tavlesrv-webview.so) implements it with the
// browser engine; the program and the windows know only this header, so they never link the
// engine. Plain callbacks instead of Qt signals: a signal needs its class's meta-object in
// both the program and the module, and a second copy would make the two disagree.
class WebView {
public:
    struct Events {
        std::function<void(const QString& title)> titleChanged;
        // ok false: the page could not be fetched (the engine shows its own error page).
        std::function<void(bool ok)> loadFinished;
    };

    virtual ~WebView() = default;
    // The widget showing the page; a child of the parent given to the factory, deleted with
    // this object.
    virtual QWidget* Widget() = 0;
    virtual void Navigate(const QUrl& address) = 0;
    virtual void Reload() = 0;
    virtual QUrl Address() const = 0;
    virtual QString Title() const = 0;
};

// The module's root object. profileFolder: where the engine keeps its user data (cookies,
// cache); made when missing.
class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    virtual std::unique_ptr<WebView> Create(QWidget* parent, const QString& profileFolder,
                                            WebView::Events events) = 0;
};

}  // namespace tavlesrv

#define TAVLESRV_WEBVIEW_IID "no.tavlesrv.WebViewFactory/1"
Q_DECLARE_INTERFACE(tavlesrv::WebViewFactory, TAVLESRV_WEBVIEW_IID)
