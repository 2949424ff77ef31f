#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tavlesrv {

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string FormatHttpDate(std::time_t when);
// The same form back; 0 when the text is not one.
std::time_t ParseHttpDate(std::string_view text);

}  // namespace tavlesrv
