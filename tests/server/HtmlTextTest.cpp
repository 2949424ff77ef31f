/*
 * Checks two text helpers. HtmlEscape must replace exactly five characters (<, >, &, double quote
 * and single quote) with entities and leave every other character as it is. LinkTarget gives an
 * escaped link target for relative, scheme-relative and http or https addresses, and nothing for
 * other schemes. The link cases run as one parameterized test over a table of addresses and
 * expected results.
 */
#include "server/HtmlText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavlesrv {
namespace {

TEST(HtmlEscapeTest, ExactlyTheFiveCharactersChange) {
    EXPECT_EQ(HtmlEscape("<a href=\"x\">Ole & 'Sønn'</a>"),
              "&lt;a href=&quot;x&quot;&gt;Ole &amp; &#39;Sønn&#39;&lt;/a&gt;");
    EXPECT_EQ(HtmlEscape("&amp;"), "&amp;amp;");  // stored text, never taken as markup
    const std::string plain = "Bakeri AS, 12 kr/stk; 50% (ny) = billeg! #1 \\ ~ ` ? @";
    EXPECT_EQ(HtmlEscape(plain), plain);
    EXPECT_EQ(HtmlEscape(""), "");
}

// One table row: the address given and the expected target, where nullopt means the address must
// not become a link.
struct LinkCase {
    const char* address;
    std::optional<std::string> target;
};

class LinkTargetTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTargetTest, OnlyRelativeAndHttpAddressesAreLinks) {
    EXPECT_EQ(LinkTarget(GetParam().address), GetParam().target);
}

// The accepted rows show that the target comes back escaped, so "a=1&b=2" gives "a=1&amp;b=2". A
// colon after a slash or after a leading digit is not read as a scheme. The refused rows cover a
// scheme in mixed case, a scheme after leading blanks, a tab, newline or control byte inside the
// scheme, and a drive-letter path.
INSTANTIATE_TEST_SUITE_P(
    Addresses, LinkTargetTest,
    ::testing::Values(LinkCase{"/netbar.png", "/netbar.png"},
                      LinkCase{"bilde/a b.jpg", "bilde/a b.jpg"},
                      LinkCase{"../doc/x.pdf", "../doc/x.pdf"},
                      LinkCase{"x.pdf?a=1&b=2", "x.pdf?a=1&amp;b=2"},
                      LinkCase{"http://ex.no/a", "http://ex.no/a"},
                      LinkCase{"HTTPS://ex.no/\"x'", "HTTPS://ex.no/&quot;x&#39;"},
                      LinkCase{"//ex.no/a.png", "//ex.no/a.png"},
                      LinkCase{"a/b:c", "a/b:c"},
                      LinkCase{"1:x", "1:x"},
                      LinkCase{"", ""},
                      LinkCase{"javascript:alert(1)", std::nullopt},
                      LinkCase{"JaVaScRiPt:alert(1)", std::nullopt},
                      LinkCase{"  javascript:alert(1)", std::nullopt},
                      LinkCase{"java\tscript:alert(1)", std::nullopt},
                      LinkCase{"java\nscript:alert(1)", std::nullopt},
                      LinkCase{"\x01javascript:x", std::nullopt},
                      LinkCase{"data:text/html,<script>", std::nullopt},
                      LinkCase{"vbscript:x", std::nullopt},
                      LinkCase{"file:///etc/passwd", std::nullopt},
                      LinkCase{"mailto:a@b.no", std::nullopt},
                      LinkCase{"c:\\dok\\x.pdf", std::nullopt}));

}  // namespace
}  // namespace tavlesrv
