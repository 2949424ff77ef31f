#include "server/SearchText.h"

#include <gtest/gtest.h>

#include "server/DatabasePages.h"
#include "server/RequestParameters.h"

namespace tavlesrv {
namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

class DecodeLettersTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodeLettersTest, ReplacesEveryLetterCode) {
    EXPECT_EQ(DecodeNorwegianLetters(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, DecodeLettersTest,
                         ::testing::Values(TextCase{"=F8l", "øl"}, TextCase{"%C6re", "Ære"},
                                           TextCase{"=f8", "=f8"}, TextCase{"bl=E5b=E6r", "blåbær"},
                                           TextCase{"=F8=F8%F8", "øøø"},
                                           TextCase{"=D8=C5=C6%D8", "ØÅÆØ"}, TextCase{"", ""},
                                           TextCase{"50%", "50%"}, TextCase{"==F8", "=ø"},
                                           TextCase{"%=E6%", "%æ%"}, TextCase{"=F", "=F"},
                                           TextCase{"a=C", "a=C"}, TextCase{"=C8=F9", "=C8=F9"}));

class SwapDateTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SwapDateTest, ExchangesDayAndYear) {
    EXPECT_EQ(SwapDateOrder(GetParam().input, '.'), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Dates, SwapDateTest,
                         ::testing::Values(TextCase{"05.12.2026", "2026.12.05"},
                                           TextCase{"2026.12.05", "05.12.2026"},
                                           TextCase{"05.12.2026 13:45:00", "2026.12.05 13:45:00"},
                                           TextCase{"5.12.2026", "5.12.2026"},
                                           TextCase{"no date", "no date"}, TextCase{"", ""},
                                           // Short texts: the positions as far as they reach.
                                           TextCase{"05.12.26", "26.12.05"},
                                           TextCase{"05.12", ".12.05"}, TextCase{"05.", "..05"},
                                           TextCase{"2026.12.5", "5.12.2026"},
                                           TextCase{"2026.1", ".1.2026"}));

TEST(BlobTableName, FollowsTheStorageFlags) {
    DocumentStorage storage;
    EXPECT_EQ(BlobTableName(12345, storage), "document");
    storage.UseDocumentBlob = true;
    EXPECT_EQ(BlobTableName(12345, storage), "document_blob");
    storage.SplitDocumentBlob = true;
    EXPECT_EQ(BlobTableName(4999, storage), "document_blob");
    EXPECT_EQ(BlobTableName(5000, storage), "document_blob_1");
    EXPECT_EQ(BlobTableName(9999, storage), "document_blob_1");
    EXPECT_EQ(BlobTableName(10000, storage), "document_blob_2");
    EXPECT_EQ(BlobTableName(12345, storage), "document_blob_2");
}

struct CredentialCase {
    const char* name;
    std::string pwd, user, password;
    std::string suffix;
};

class CredentialSuffixTest : public ::testing::TestWithParam<CredentialCase> {};

// Each of the three values is encoded on its own: markup, quotes and the characters that
// separate parameters never reach the page or the next request as they are.
TEST_P(CredentialSuffixTest, EncodesEachValueAndKeepsTheOrder) {
    const CredentialCase& c = GetParam();
    HttpRequest request;
    HttpResponse response;
    RequestContext context{1, request, response};
    context.Pwd = c.pwd;
    context.User = c.user;
    context.Password = c.password;
    const std::string suffix = CredentialSuffix(context);
    EXPECT_EQ(suffix, c.suffix);

    // The link, once the page's "&amp;" is read as "&", gives the next request the same values.
    std::string link = suffix;
    for (auto at = link.find("&amp;"); at != std::string::npos; at = link.find("&amp;", at + 1))
        link.replace(at, 5, "&");
    ParameterList next;
    AppendParameters(next, link, ParameterCharset::Utf8);
    EXPECT_EQ(tavlesrv::GetParam(next, "pwd"), c.pwd);
    EXPECT_EQ(tavlesrv::GetParam(next, "user"), c.user);
    EXPECT_EQ(tavlesrv::GetParam(next, "password"), c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CredentialSuffixTest,
    ::testing::Values(
        CredentialCase{"none", "", "", "", ""},
        CredentialCase{"plainValuesAsTheyAre", "kode1", "kari", "Pass-word_1.~",
                       "&amp;pwd=kode1&amp;user=kari&amp;password=Pass-word_1.~"},
        CredentialCase{"codeWithMarkup", "k\"><b>&x=1", "", "", "&amp;pwd=k%22%3E%3Cb%3E%26x%3D1"},
        CredentialCase{"userWithMarkup", "", "<script>'ola'</script>", "",
                       "&amp;user=%3Cscript%3E%27ola%27%3C%2Fscript%3E"},
        CredentialCase{"passwordWithMarkup", "", "", "p\"><script>&x",
                       "&amp;password=p%22%3E%3Cscript%3E%26x"},
        CredentialCase{"reservedCharactersInAll", "a b+c", "#?/", "%20;=&",
                       "&amp;pwd=a%20b%2Bc&amp;user=%23%3F%2F&amp;password=%2520%3B%3D%26"},
        CredentialCase{"lettersAsUtf8Bytes", "", "Bjørn", "blåbær",
                       "&amp;user=Bj%C3%B8rn&amp;password=bl%C3%A5b%C3%A6r"}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace tavlesrv
