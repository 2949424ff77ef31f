#pragma once

#include <cstdint>
#include <string>

#include "base/Environment.h"

namespace tavlesrv {

// Size in bytes of the first regular file matching the path (its last component may hold
// the wildcards * and ?), as the low 32 bits in a signed integer; -1 when nothing matches.
int32_t FileSize(const std::string& path);

// The user's desktop folder with a trailing "/".
std::string DesktopFolder(const Environment& env);

}  // namespace tavlesrv
