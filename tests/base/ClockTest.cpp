#include "base/Clock.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlesrv {
namespace {

// The stamps of the log file and the view: fixed Norwegian forms, zero-padded.
TEST(ClockTest, StampsHaveTheFixedForm) {
    const struct {
        DateTime when;
        std::string expected;
    } cases[] = {
        {{2026, 4, 6, 9, 5, 7}, "06.04.2026 09:05:07"},
        {{2026, 12, 31, 23, 59, 59}, "31.12.2026 23:59:59"},
        {{999, 1, 1, 0, 0, 0}, "01.01.0999 00:00:00"},
        // Out of the usual range: printed in full, as printf would.
        {{12345, 1, 2, 3, 4, 5}, "02.01.12345 03:04:05"},
        {{2026, 1, 1, 0, 0, 100}, "01.01.2026 00:00:100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime(c.when), c.expected);
        EXPECT_EQ(FormatDate(c.when) + " " + FormatTime(c.when), c.expected);
    }
}

}  // namespace
}  // namespace tavlesrv
