#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Environment.h"

namespace tavlesrv {

// Size in bytes of the first regular file matching the path (its last component may hold
// the wildcards * and ?), as the low 32 bits in a signed integer; -1 when nothing matches.
int32_t FileSize(const std::string& path);

// Starts a program without a shell and without waiting for it. The default one forks;
// tests install their own so nothing is launched.
using ShellLauncher =
    std::function<void(const std::vector<std::string>& argv, const std::string& workingFolder)>;
// nullptr restores the default launcher.
void SetShellLauncher(ShellLauncher launcher);
// The default launcher: runs argv[0] (searched in PATH) detached from this process, in the
// working folder when one is given, and returns at once; no zombie is left behind.
void LaunchDetached(const std::vector<std::string>& argv, const std::string& workingFolder);

// Opens the file with the desktop's default application (xdg-open). The working folder is
// used when it exists. Failures are not reported.
void ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder);

// Opens an address in the browser; a bare host name gets "http://".
void OpenURL(const std::string& address);

// The user's desktop folder with a trailing "/".
std::string DesktopFolder(const Environment& env);

}  // namespace tavlesrv
