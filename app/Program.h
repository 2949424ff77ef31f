#pragma once

#include <functional>

class QWidget;

namespace tavlesrv {

class TfmHTTPServerMain;

// What a caller may add to a program run (a benchmark watching the window).
struct ProgramHooks {
    // Right after the server window is shown, on the window thread.
    std::function<void(TfmHTTPServerMain&)> windowShown;
    // Right after the tool window of --window is shown, in its place.
    std::function<void(QWidget&)> toolWindowShown;
};

// The program: the application object, the settings and environment modules, the package
// SQL unit, the server window with the document server (showing the window activates the
// listener), the event loop until the window closes or an end signal arrives, and
// everything ending in reverse order. Returns the exit status.
int RunProgram(int argc, char* argv[], const ProgramHooks& hooks = {});

}  // namespace tavlesrv
