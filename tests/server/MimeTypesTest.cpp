/*
 * Tests how ContentTypeFor picks a content type from a file name. A parsed registry in the
 * /etc/mime.types format is asked first, then a built-in list, and application/octet-stream is
 * returned when neither knows the extension. The extension is whatever follows the last dot of the
 * final path component, matched without regard to case. Each case is checked with the sample
 * registry and with an empty one, so the built-in list is seen on its own. Further tests load the
 * registry from a file and use the shared system registry.
 */
#include "server/MimeTypes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

// A host registry in the format of /etc/mime.types, with the standard type for PNG.
constexpr std::string_view kHostTypes =
    "# MIME type\t\tExtensions\n"
    "image/png\t\t\t\tpng\n"
    "text/x-host-doc\t\tHDOC hd   # trailing comment\n"
    "application/x-first\tdup\n"
    "application/x-second\tdup\n"
    "application/x-no-extensions\n"
    "\n"
    "text/plain\ttxt text\r\n";

struct TypeCase {
    const char* name;
    std::string_view fileName;
    std::string_view withHost;  // type with kHostTypes as registry
    std::string_view builtin;   // type with an empty registry
};

class ContentTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypeTest, RegistryFirstThenBuiltInListThenOctetStream) {
    const TypeCase& c = GetParam();
    // Static, so the sample registry is parsed once and shared by every case.
    static const MimeTypes host = MimeTypes::Parse(kHostTypes);
    EXPECT_EQ(ContentTypeFor(c.fileName, host), c.withHost);
    // A default MimeTypes is empty, so only the built-in list and the octet-stream fallback can
    // answer.
    EXPECT_EQ(ContentTypeFor(c.fileName, MimeTypes()), c.builtin);
}

constexpr std::string_view kOctet = "application/octet-stream";

// The cases that need the registry pin the parser's rules: extensions are stored in lower case,
// every extension on a line counts, and the first line wins for a duplicate. Text after # is no
// extension. The png case shows the registry overriding the built-in image/x-png.
INSTANTIATE_TEST_SUITE_P(
    Files, ContentTypeTest,
    ::testing::Values(
        TypeCase{"html", "side.html", "text/html", "text/html"},
        TypeCase{"htm", "/var/www/index.htm", "text/html", "text/html"},
        TypeCase{"css", "tavlesrv.css", "text/css", "text/css"},
        TypeCase{"pngHostOverridesBuiltIn", "netbar.png", "image/png", "image/x-png"},
        TypeCase{"capitals", "BILDE.PNG", "image/png", "image/x-png"},
        TypeCase{"mixedCase", "Rapport.Pdf", "application/pdf", "application/pdf"},
        TypeCase{"gif", "a.gif", "image/gif", "image/gif"},
        TypeCase{"jpg", "foto.JPG", "image/jpeg", "image/jpeg"},
        TypeCase{"jpeg", "foto.jpeg", "image/jpeg", "image/jpeg"},
        TypeCase{"txtFromHost", "notat.txt", "text/plain", "text/plain"},
        TypeCase{"office", "budsjett.xlsx",
                 "application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.sheet",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        TypeCase{"hostExtensionStoredInLowerCase", "x.hdoc", "text/x-host-doc", kOctet},
        TypeCase{"secondExtensionOfALine", "x.HD", "text/x-host-doc", kOctet},
        TypeCase{"firstLineWinsOnDuplicate", "x.dup", "application/x-first", kOctet},
        TypeCase{"commentIsNoExtension", "x.comment", kOctet, kOctet},
        TypeCase{"lastDotCounts", "arkiv.tar.zip", "application/zip", "application/zip"},
        TypeCase{"unknown", "data.qqq", kOctet, kOctet},
        TypeCase{"noExtension", "README", kOctet, kOctet},
        TypeCase{"trailingDot", "fil.", kOctet, kOctet},
        TypeCase{"dotInFolderOnly", "/a.b/file", kOctet, kOctet},
        TypeCase{"dotInFolderAndFile", "/a.pdf/file.css", "text/css", "text/css"},
        TypeCase{"empty", "", kOctet, kOctet}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(MimeTypes, FromFileReadsTheFileAndAMissingFileGivesAnEmptyRegistry) {
    test::TempDir dir;
    const auto path = dir.path() / "mime.types";
    // The file ends in a CRLF line, so the lookup of text below shows that the carriage return is
    // not kept in the extension.
    test::WriteFileBytes(path, std::string(kHostTypes));
    const MimeTypes loaded = MimeTypes::FromFile(path.string());
    EXPECT_EQ(loaded.Find("png"), "image/png");
    EXPECT_EQ(loaded.Find("text"), "text/plain");

    // A missing file is no error: it yields an empty registry, and lookups fall through to the
    // built-in list.
    const MimeTypes missing = MimeTypes::FromFile((dir.path() / "absent").string());
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(ContentTypeFor("a.png", missing), "image/x-png");
}

TEST(MimeTypes, SystemRegistryReadsTheHostFile) {
    // The test is skipped on hosts without the file, since there is no registry to read there.
    if (!std::filesystem::exists("/etc/mime.types")) GTEST_SKIP() << "no /etc/mime.types";
    // System() hands out one shared instance on every call.
    EXPECT_EQ(&MimeTypes::System(), &MimeTypes::System());
    EXPECT_EQ(ContentTypeFor("/srv/BILDE.PNG", MimeTypes::System()), "image/png");
}

}  // namespace
}  // namespace tavlesrv
