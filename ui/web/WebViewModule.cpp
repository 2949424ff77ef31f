/*
 * Finds and loads the web view plugin with QPluginLoader, and returns its root object as a
 * WebViewFactory, or a null factory with the reason.
 */
#include "ui/web/WebViewModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include "ui/web/WebView.h"

namespace tavlesrv {

QString WebViewModule::DefaultFolder() {
    const QString given = qEnvironmentVariable("TAVLESRV_WEBVIEW_DIR");
    // A non-empty environment variable replaces the folder derived from the program's location.
    if (!given.isEmpty()) return given;
    // cleanPath folds the "/.." away, so the result names the folder itself.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../" TAVLESRV_WEBVIEW_SUBDIR));
}

WebViewModule WebViewModule::Load(const QString& folder, const LogSink& log) {
    WebViewModule module;
    const QString path = (folder.isEmpty() ? DefaultFolder() : folder) + "/" + kFileName;
    QPluginLoader loader(path);
    // instance() loads the library and creates its root object; it returns null when the file is
    // missing or does not load.
    QObject* root = loader.instance();
    module.factory = qobject_cast<WebViewFactory*>(root);
    if (module.factory == nullptr) {
        // A root that loaded but does not implement WebViewFactory is described with the path
        // instead of the loader's text.
        module.error = root == nullptr ? loader.errorString()
                                       : QStringLiteral("%1 is no web view module").arg(path);
        if (log) log(("FEIL: nettlesarmodulen " + path + ": " + module.error).toStdString());
    }
    return module;
}

}  // namespace tavlesrv
