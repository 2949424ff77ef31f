#pragma once

#include "base/ScreenInfo.h"

namespace tavlesrv {

// The monitors as Qt sees them. Needs a QGuiApplication; without one (or without any screen)
// it answers like the headless default.
class QtScreenInfo : public ScreenInfo {
public:
    std::vector<ScreenRect> Monitors() const override;
    ScreenRect PrimaryWorkArea() const override;
};

}  // namespace tavlesrv
