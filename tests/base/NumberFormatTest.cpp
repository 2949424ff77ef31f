/*
 * Checks that FormatNumber writes a value in fixed point with the given decimals, right-aligned to
 * a width, and that it does not follow the process locale. A value wider than the width is written
 * in full rather than cut.
 */
#include "base/NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace tavlesrv {
namespace {

TEST(NumberFormat, RightAlignsFixedPoint) {
    struct Case {
        double value;
        int width, decimals;
        const char* text;
    };
    // -3.456 rounds to "-3.46"; 123456789012.5 needs 15 characters, more than the width of 12, and
    // comes back whole; width 0 gives no padding.
    const Case cases[] = {
        {199.5, 12, 2, "      199.50"},
        {0, 12, 2, "        0.00"},
        {-3.456, 12, 2, "       -3.46"},
        {123456789012.5, 12, 2, "123456789012.50"},
        {2.5, 0, 0, "2"},
        {7, 4, 1, " 7.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.width, c.decimals), c.text);
}

// A toolkit sets the user's locale at start; a Norwegian one writes "," with printf.
TEST(NumberFormat, IgnoresTheProcessLocale) {
    // The name is copied, since the pointer setlocale returns may be overwritten by the next call.
    // The locale is restored before the check, so a failure cannot leave it set for later tests.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "nb_NO.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string text = FormatNumber(199.5, 8, 2);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "  199.50");
}

}  // namespace
}  // namespace tavlesrv
