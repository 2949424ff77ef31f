#pragma once

#include <QHash>
#include <QObject>

#include "ui/web/WebView.h"

class QWebEngineProfile;

namespace tavlesrv {

// The web view module's root object: web views made with Qt WebEngine, one engine profile
// (user data folder) per folder asked for.
class WebEngineViewFactory : public QObject, public WebViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TAVLESRV_WEBVIEW_IID)
    Q_INTERFACES(tavlesrv::WebViewFactory)

public:
    std::unique_ptr<WebView> Create(QWidget* parent, const QString& profileFolder,
                                    WebView::Events events) override;

private:
    QWebEngineProfile* Profile(const QString& folder);

    QHash<QString, QWebEngineProfile*> m_profiles;
};

}  // namespace tavlesrv
