#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavlesrv {

// Starts a program without a shell and without waiting for it. Owners that open files or
// addresses take one of these, so tests can record the calls and start nothing.
using ProcessLauncher =
    std::function<void(const std::vector<std::string>& argv, const std::string& workingFolder)>;

// The real launcher: runs argv[0] (searched in PATH) detached from this process, in the
// working folder when one is given, and returns at once; no zombie is left behind.
void LaunchDetached(const std::vector<std::string>& argv, const std::string& workingFolder);

// The program is found as an executable file in one of the PATH folders.
bool ProgramInPath(const std::string& program);

}  // namespace tavlesrv
