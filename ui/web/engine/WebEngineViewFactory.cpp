#include "ui/web/engine/WebEngineViewFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace tavlesrv {

namespace {

// Before the engine starts (its first profile): the engine reads these once.
void PrepareEngine() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // No GPU: the program runs on plain desktops, under Xvfb and offscreen; software
    // rendering works on all of them. A user's own flags stay in charge of the GPU.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("gpu")) flags += " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // The engine's sandbox refuses to start as root, so root (an administrator, a container's
    // test run) goes without it. The service account is never root and keeps the sandbox.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine describes its graphics set-up at every start; QT_LOGGING_RULES still rules.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

class EngineView : public WebView {
public:
    EngineView(QWidget* parent, QWebEngineProfile* profile, WebView::Events events)
        : m_view(new QWebEngineView(parent)) {
        // The page belongs to the view, so it goes before the profile, which outlives both.
        m_view->setPage(new QWebEnginePage(profile, m_view));
        // A page may not reach local files from the web, nor open windows by itself.
        QWebEngineSettings* settings = m_view->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        if (events.titleChanged)
            QObject::connect(m_view, &QWebEngineView::titleChanged, m_view,
                             std::move(events.titleChanged));
        if (events.loadFinished)
            QObject::connect(m_view, &QWebEngineView::loadFinished, m_view,
                             std::move(events.loadFinished));
    }
    ~EngineView() override { delete m_view.data(); }
    EngineView(const EngineView&) = delete;
    EngineView& operator=(const EngineView&) = delete;

    QWidget* Widget() override { return m_view; }
    void Navigate(const QUrl& address) override { m_view->load(address); }
    void Reload() override { m_view->reload(); }
    QUrl Address() const override { return m_view->url(); }
    QString Title() const override { return m_view->title(); }

private:
    QPointer<QWebEngineView> m_view;
};

}  // namespace

QWebEngineProfile* WebEngineViewFactory::Profile(const QString& folder) {
    if (QWebEngineProfile* profile = m_profiles.value(folder)) return profile;
    PrepareEngine();
    QDir().mkpath(folder);
    // Owned by the application, so that it outlives every view and goes with the engine.
    auto* profile = new QWebEngineProfile(QStringLiteral("tavlesrv"), QCoreApplication::instance());
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder + "/cache");
    m_profiles.insert(folder, profile);
    return profile;
}

std::unique_ptr<WebView> WebEngineViewFactory::Create(QWidget* parent, const QString& profileFolder,
                                                      WebView::Events events) {
    return std::make_unique<EngineView>(parent, Profile(profileFolder), std::move(events));
}

}  // namespace tavlesrv
