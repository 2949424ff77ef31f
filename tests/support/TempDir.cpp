/*
 * Creates a uniquely named folder under the system temporary folder for one test and removes it,
 * with everything in it, when the object is destroyed. The file also provides small helpers that
 * read or write a whole file, drain a descriptor and split text into lines. The destructor first
 * adds owner rights to every entry so that removal does not stop at read-only ones, and it ignores
 * every error so that destruction never throws.
 */
#include "tests/support/TempDir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tavlesrv::test {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavlesrv-test-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX of the buffer in place and creates the folder, which is
    // why the pattern is a writable string; the filled-in text becomes m_path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads are used throughout, so a failure during cleanup is dropped instead
    // of throwing out of a destructor.
    std::error_code ignored;
    // Tests may leave read-only files or folders behind.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Rights are added to each entry before increment descends into it, so a folder the test
        // made unreadable can still be walked and emptied.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    // The root folder itself also needs write rights, or remove_all cannot delete its entries.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadRest(int fd) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal is retried. Any other failure (negative) or end of input
        // (zero) ends the loop with what was read so far.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    return bytes;
}

std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find("\r\n", pos);
        // A last line with no terminator is still kept.
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(pos, end - pos));
        // The +2 skips the CR LF. "a\r\n\r\nb" gives "a", "", "b". A text that ends in CR LF gets
        // no empty last line, and empty input gives no lines.
        pos = end + 2;
    }
    return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Only a CR right before the LF, or at the very end of the text, is dropped; a CR
        // elsewhere stays in the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tavlesrv::test
