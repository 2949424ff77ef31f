#pragma once

#include <functional>
#include <string_view>

namespace tavlesrv {

// Where a module writes its diagnostic lines. In the program it is the log-line hook;
// tests collect the lines.
using LogSink = std::function<void(std::string_view line)>;

}  // namespace tavlesrv
