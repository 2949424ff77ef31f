/*
 * Answers ScreenInfo from Qt's screens when the running application is a QGuiApplication with a
 * primary screen, and otherwise from the base class. Monitor rectangles come from geometry() and
 * the work area from availableGeometry().
 */
#include "ui/frame/QtScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavlesrv {

namespace {
ScreenRect ToScreenRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}
}  // namespace

std::vector<ScreenRect> QtScreenInfo::Monitors() const {
    // The qobject_cast yields null for a plain QCoreApplication or for no application, so those
    // cases take the base-class answer.
    QScreen* primary = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                           ? QGuiApplication::primaryScreen()
                           : nullptr;
    if (!primary) return ScreenInfo::Monitors();
    // Qt lists the primary screen first already; keep that promise even if it changes.
    std::vector<ScreenRect> monitors{ToScreenRect(primary->geometry())};
    // Skipping the primary keeps it from being listed twice.
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) monitors.push_back(ToScreenRect(screen->geometry()));
    }
    return monitors;
}

ScreenRect QtScreenInfo::PrimaryWorkArea() const {
    QScreen* primary = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                           ? QGuiApplication::primaryScreen()
                           : nullptr;
    if (!primary) return ScreenInfo::PrimaryWorkArea();
    return ToScreenRect(primary->availableGeometry());
}

}  // namespace tavlesrv
