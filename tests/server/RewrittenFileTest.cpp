#include "server/RewrittenFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/TempDir.h"

namespace tavlesrv {
namespace {

namespace fs = std::filesystem;

ino_t InodeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

std::string Sent(SendableFile& file) {
    std::string bytes(64, '\0');
    const ssize_t got = ::pread(file.opened.get(), bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// Whatever happened to the file since, the bytes sent and the file left are the picture's.
TEST(RewrittenFileTest, SendsTheFileThereOnlyWhileItHoldsThePicture) {
    test::TempDir dir;
    const std::string path = dir.folder() + "netbar.png";
    const std::string picture = "PNG-bytes";
    RewrittenFile file(path);

    SendableFile first = file.Sendable(picture);
    EXPECT_EQ(Sent(first), picture);
    const ino_t written = InodeOf(path);
    // Holding the picture: the same file goes out again, not written anew.
    SendableFile again = file.Sendable(picture);
    EXPECT_EQ(Sent(again), picture);
    EXPECT_EQ(InodeOf(path), written);

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"edited, same size", [&] { test::WriteFileBytes(path, "XXX-bytes"); }},
        {"grown", [&] { test::WriteFileBytes(path, "PNG-bytes and more"); }},
        {"edited in place",
         [&] {
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "Q", 1, 0), 1);
             ::close(fd);
         }},
        {"removed", [&] { fs::remove(path); }},
        {"replaced by a link", [&] {
             fs::remove(path);
             test::WriteFileBytes(dir.folder() + "annan.txt", "PNG-bytes");
             fs::create_symlink(dir.folder() + "annan.txt", path);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        SendableFile sent = file.Sendable(picture);
        EXPECT_EQ(Sent(sent), picture);
        EXPECT_EQ(test::ReadFileBytes(path), picture);
        EXPECT_FALSE(fs::is_symlink(path));
    }
    EXPECT_EQ(test::ReadFileBytes(dir.folder() + "annan.txt"), "PNG-bytes");
}

}  // namespace
}  // namespace tavlesrv
