#pragma once

#include <string>

namespace tavlesrv {

// Fixed-point with the given decimals and a "." for the decimal point whatever the
// process locale, right-aligned in at least width characters.
std::string FormatNumber(double value, int width, int decimals);

}  // namespace tavlesrv
