#include <gtest/gtest.h>
#include "tests/print/GuiMain.h"
TAVLESRV_GUI_TEST_MAIN
