/*
 * Checks formatting and parsing of HTTP dates, and the reading of a Range header against a file
 * size. ParseHttpDate gives 0 for anything but the fixed GMT form, including other zones and the
 * older hyphenated form. ParseRange turns one header into a ByteRange of kind Whole, Partial or
 * Unsatisfiable. Only Partial results have their first and length fields compared.
 */
#include "server/ByteRange.h"
#include "server/HttpDate.h"

#include <gtest/gtest.h>

namespace tavlesrv {
namespace {

TEST(HttpDate, FormatsAndParsesTheProtocolForm) {
    EXPECT_EQ(FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    for (const char* bad : {"", "yesterday", "Sun, 06 Xyz 1994 08:49:37 GMT",
                            "Sunday, 06-Nov-94 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 CET"})
        EXPECT_EQ(ParseHttpDate(bad), 0) << bad;
}

// One table row: a name that becomes the generated test's name, the header, the file size, and the
// expected kind, first byte and length.
struct RangeCase {
    const char* name;
    const char* header;
    std::uint64_t size;
    ByteRange::Kind kind;
    std::uint64_t first;
    std::uint64_t length;
};

class RangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeTest, ReadsOneByteRange) {
    const RangeCase& c = GetParam();
    const ByteRange range = ParseRange(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind);
    if (c.kind == ByteRange::Kind::Partial) {
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.length, c.length);
    }
}

using K = ByteRange::Kind;
// "bytes=-3" on 10 bytes means the last three, so first = 10 - 3 = 7 and length = 3. "bytes=8-100"
// is cut to the file: bytes 8 and 9, length 2. A start at or past the size is Unsatisfiable, even
// for an empty file. Reversed, multiple, other-unit or malformed ranges fall back to Whole.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeTest,
    ::testing::Values(RangeCase{"none", "", 10, K::Whole, 0, 0},
                      RangeCase{"closed", "bytes=2-5", 10, K::Partial, 2, 4},
                      RangeCase{"open", "bytes=7-", 10, K::Partial, 7, 3},
                      RangeCase{"suffix", "bytes=-3", 10, K::Partial, 7, 3},
                      RangeCase{"suffixLongerThanFile", "bytes=-30", 10, K::Partial, 0, 10},
                      RangeCase{"endBeyondFile", "bytes=8-100", 10, K::Partial, 8, 2},
                      RangeCase{"startBeyondFile", "bytes=10-", 10, K::Unsatisfiable, 0, 0},
                      RangeCase{"emptyFile", "bytes=0-", 0, K::Unsatisfiable, 0, 0},
                      RangeCase{"reversed", "bytes=5-2", 10, K::Whole, 0, 0},
                      RangeCase{"several", "bytes=0-1,4-5", 10, K::Whole, 0, 0},
                      RangeCase{"otherUnit", "items=0-1", 10, K::Whole, 0, 0},
                      RangeCase{"garbage", "bytes=a-b", 10, K::Whole, 0, 0}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace tavlesrv
