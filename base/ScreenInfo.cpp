/*
 * Without a window, ScreenInfo reports one 1920 by 1080 monitor at the origin, which is also the
 * work area.
 */
#include "base/ScreenInfo.h"

#include <algorithm>

namespace tavlesrv {

namespace {
constexpr ScreenRect kHeadlessMonitor{0, 0, 1920, 1080};
}

std::vector<ScreenRect> ScreenInfo::Monitors() const { return {kHeadlessMonitor}; }

ScreenRect ScreenInfo::PrimaryWorkArea() const { return kHeadlessMonitor; }

ScreenRect VirtualDesktop(const ScreenInfo& screens) {
    const std::vector<ScreenRect> monitors = screens.Monitors();
    if (monitors.empty()) return {};
    int left = monitors.front().left, top = monitors.front().top;
    // Monitors {0,0,1920,1080} and {-1280,0,1280,1024} give left -1280, right 1920, so the result
    // is {-1280,0,3200,1080}.
    int right = left + monitors.front().width, bottom = top + monitors.front().height;
    for (const ScreenRect& m : monitors) {
        left = std::min(left, m.left);
        top = std::min(top, m.top);
        right = std::max(right, m.left + m.width);
        bottom = std::max(bottom, m.top + m.height);
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace tavlesrv
