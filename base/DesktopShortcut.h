#pragma once

#include <string>

namespace tavlesrv {

// Places a launcher for the program on the user's desktop, once: a freedesktop entry
// named after the program ("tavlesrv.desktop") in desktopFolder. An existing file is left
// as it is, even when it points elsewhere; any failure is ignored.
// Returns true when a new launcher was written.
bool CreateDesktopShortcut(const std::string& desktopFolder, const std::string& programPath);

// The launcher's text (UTF-8, as desktop entries are).
std::string DesktopEntryText(const std::string& programPath);

}  // namespace tavlesrv
