#pragma once

#include "print/PrintEngine.h"

namespace tavlesrv {

// The test printout: every kind of output on one page, then five grid pages.
void PrintTestPrintout(PrintEngine& engine);

}  // namespace tavlesrv
