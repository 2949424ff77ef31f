#include "server/SearchText.h"

#include <gtest/gtest.h>

#include "server/DatabasePages.h"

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
                                           TextCase{"50%", "50%"}));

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
                                           TextCase{"05.12", "05.12"}));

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

TEST(CredentialSuffix, KeepsTheOrderAndEncodesValues) {
    HttpRequest request;
    HttpResponse response;
    RequestContext context{1, request, response};
    EXPECT_EQ(CredentialSuffix(context), "");
    context.Pwd = "kode1";
    EXPECT_EQ(CredentialSuffix(context), "&amp;pwd=kode1");
    context.User = "kari";
    context.Password = "p\"><script>&x";
    EXPECT_EQ(CredentialSuffix(context),
              "&amp;pwd=kode1&amp;user=kari&amp;password=p%22%3E%3Cscript%3E%26x");
}

}  // namespace
}  // namespace tavlesrv
