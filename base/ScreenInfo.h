#pragma once

#include <vector>

namespace tavlesrv {

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The monitors as the window toolkit sees them. The window fills this in; without a
// window (headless, tests) one full-HD monitor is assumed.
class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    // Every monitor's bounds, in the toolkit's order; the primary one first.
    virtual std::vector<ScreenRect> Monitors() const;
    // The primary monitor less its panels and task bars.
    virtual ScreenRect PrimaryWorkArea() const;
};

// The rectangle covering all monitors.
ScreenRect VirtualDesktop(const ScreenInfo& screens);

}  // namespace tavlesrv
