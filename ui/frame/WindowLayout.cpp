/*
 * Pure helpers for the position picker, with no shared state. WindowLayoutFrame turns a layout
 * code and one monitor's bounds into a window frame. It handles the docked code first, then works
 * out the usable height, then uses either a fixed case or the three-by-three grid. NearestMonitor
 * chooses the monitor for a point: it tries containment first and otherwise takes the smallest
 * squared distance.
 */
#include "ui/frame/WindowLayout.h"

#include <algorithm>

namespace tavlesrv {

std::optional<ScreenRect> WindowLayoutFrame(const ScreenRect& monitor, int screenHeight,
                                            int workAreaHeight, int code, bool keepTaskbar) {
    // Returned before the monitor is read, so the docked frame is the same whichever monitor is
    // passed.
    if (code == kDockedWindowLayout) return ScreenRect{0, 0, 1024, 640};
    const int x0 = monitor.left;
    const int y0 = monitor.top;
    const int w = monitor.width;
    // The task bar height comes from the primary screen but is taken off whichever monitor is
    // used. Example: monitor height 1080, screenHeight 1080 and workAreaHeight 1040 give h = 1040.
    const int h = keepTaskbar ? monitor.height - (screenHeight - workAreaHeight) : monitor.height;
    switch (code) {
        case 0:
            return ScreenRect{x0, y0, w, h};
        case 1:
            return ScreenRect{x0, y0, w, h / 2};
        case 2:
            return ScreenRect{x0, y0 + h / 2, w, h / 2};
        case 3:
            return ScreenRect{x0, y0, w / 2, h};
        case 4:
            return ScreenRect{x0 + w / 2, y0, w / 2, h};
        case 5:
            // Centred three quarters: with w = 1920 the left edge is x0 + 240 and the width is
            // 1920 - 480 = 1440.
            return ScreenRect{x0 + w / 8, y0 + h / 8, w - w / 4, h - h / 4};
        case 6:
            return ScreenRect{x0, y0, w / 3, h};
        case 7:
            return ScreenRect{x0 + w / 3, y0, w / 3, h};
        case 8:
            // The offset is 2 * (w / 3), not 2 * w / 3, so the third column starts where the
            // second ends. With w = 1000 the columns start at 0, 333 and 666, each 333 wide.
            return ScreenRect{x0 + 2 * (w / 3), y0, w / 3, h};
        case 9:
            return ScreenRect{x0, y0, w, h / 3};
        case 10:
            return ScreenRect{x0, y0 + h / 3, w, h / 3};
        case 11:
            return ScreenRect{x0, y0 + 2 * (h / 3), w, h / 3};
        case 12:
            return ScreenRect{x0, y0, w / 2, h / 2};
        case 13:
            return ScreenRect{x0 + w / 2, y0, w / 2, h / 2};
        case 14:
            return ScreenRect{x0, y0 + h / 2, w / 2, h / 2};
        case 15:
            return ScreenRect{x0 + w / 2, y0 + h / 2, w / 2, h / 2};
        default:
            break;
    }
    // The ninths run row by row. Code 20 gives column 4 % 3 = 1 and row 4 / 3 = 1, the middle
    // tile; on 1920 x 1080 that is x0 + 640, y0 + 360, 640 x 360.
    if (code >= 16 && code <= 24) {
        const int column = (code - 16) % 3;
        const int row = (code - 16) / 3;
        return ScreenRect{x0 + column * (w / 3), y0 + row * (h / 3), w / 3, h / 3};
    }
    // Reached by any code below 0 or above 25.
    return std::nullopt;
}

int NearestMonitor(const std::vector<ScreenRect>& monitors, int x, int y) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenRect& m = monitors[i];
        // The right and bottom edges are excluded, and where monitors overlap the first one listed
        // wins.
        if (x >= m.left && x < m.left + m.width && y >= m.top && y < m.top + m.height)
            return static_cast<int>(i);
    }
    // Fallback for points outside every monitor. With an empty list neither loop runs, so 0 is
    // returned.
    int nearest = 0;
    long long best = -1;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenRect& m = monitors[i];
        // Distance to the rectangle's pixels: its last column and row are left + width - 1
        // and top + height - 1.
        const long long dx =
            std::max({0LL, static_cast<long long>(m.left) - x,
                      static_cast<long long>(x) - (static_cast<long long>(m.left) + m.width - 1)});
        const long long dy =
            std::max({0LL, static_cast<long long>(m.top) - y,
                      static_cast<long long>(y) - (static_cast<long long>(m.top) + m.height - 1)});
        // The squared distance is kept in long long because squaring int differences could
        // overflow.
        const long long distance = dx * dx + dy * dy;
        // The comparison is strict, so on a tie the earlier monitor keeps its place.
        if (best < 0 || distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

}  // namespace tavlesrv
