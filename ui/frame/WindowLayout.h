#pragma once

#include <optional>
#include <vector>

#include "base/ScreenInfo.h"

namespace tavlesrv {

// The layout codes of the screen position picker: 0 whole monitor, 1/2 top and
// bottom half, 3/4 left and right half, 5 centred three quarters, 6-8 columns, 9-11 rows,
// 12-15 quarters, 16-24 ninths, 25 the fixed docked window.
constexpr int kDockedWindowLayout = 25;

// The frame (left, top, width, height) that layout code gives on a monitor with the given
// bounds. screenHeight and workAreaHeight are those of the primary screen: with keepTaskbar
// the monitor's height is reduced by their difference (the task bar). Code 25 is 0,0 at
// 1024 x 640 on any monitor. Divisions truncate. An unknown code gives nullopt: the window
// stays as it is.
std::optional<ScreenRect> WindowLayoutFrame(const ScreenRect& monitor, int screenHeight,
                                            int workAreaHeight, int code, bool keepTaskbar);

// The index of the monitor containing the point (right and bottom edges excluded), else of
// the monitor nearest to it; the first one on a tie and 0 without monitors.
int NearestMonitor(const std::vector<ScreenRect>& monitors, int x, int y);

}  // namespace tavlesrv
