/*
 * Gives the sender a file holding fixed bytes. An existing regular file under the path that holds
 * exactly those bytes is sent through the descriptor it was checked on; any other case writes the
 * bytes anew through PageFile and publishes them.
 */
#include "server/RewrittenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "server/PageFile.h"

namespace tavlesrv {

namespace {

// Whether fd holds exactly bytes.
bool Holds(int fd, const struct stat& status, std::string_view bytes) {
    if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) != bytes.size())
        return false;
    const auto found = std::make_unique_for_overwrite<char[]>(bytes.size() + 1);
    // One byte more than expected: a file that grew meanwhile does not match.
    const ssize_t got = ::pread(fd, found.get(), bytes.size() + 1, 0);
    return got == static_cast<ssize_t>(bytes.size()) &&
           std::memcmp(found.get(), bytes.data(), bytes.size()) == 0;
}

}  // namespace

SendableFile RewrittenFile::Sendable(std::string_view bytes) const {
    // O_NOFOLLOW makes open fail on a symbolic link and O_NONBLOCK keeps it from waiting on a
    // FIFO, so both cases fall through to the rewrite.
    UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (fd.valid() && ::fstat(fd.get(), &status) == 0 && Holds(fd.get(), status, bytes))
        return SendableFile{.path = m_path, .opened = std::move(fd), .status = status};
    PageFile file(m_path);
    file.Write(bytes);
    return file.Publish();
}

}  // namespace tavlesrv
