#include "base/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace tavlesrv {

std::error_code ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    struct stat info {};
    int code = 0;
    if (::fstat(fd, &info) != 0) {
        code = errno;
    } else if (!S_ISREG(info.st_mode)) {
        code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                code = errno;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (code != 0) bytes.clear();
    return {code, std::generic_category()};
}

std::error_code WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return {errno, std::generic_category()};
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code WriteFileAtomically(const std::string& path, const std::string& bytes,
                                    Durability durability, unsigned newFileMode) {
    return WriteFileAtomically(path, [&bytes](int fd) { return WriteAll(fd, bytes); }, durability,
                               newFileMode);
}

std::error_code WriteFileAtomically(const std::string& path,
                                    const std::function<std::error_code(int fd)>& write,
                                    Durability durability, unsigned newFileMode) {
    // Through a symbolic link to the file it names, keeping the link.
    std::string target = path;
    std::error_code ignored;
    if (std::filesystem::is_symlink(path, ignored)) {
        const std::filesystem::path resolved = std::filesystem::canonical(path, ignored);
        if (!ignored) target = resolved.string();
    }
    std::string temporary = target + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return {errno, std::generic_category()};
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::error_code(code, std::generic_category());
    };
    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                                                               : static_cast<mode_t>(newFileMode);
    if (::fchmod(fd, mode) != 0) return fail(errno);
    if (const std::error_code error = write(fd)) return fail(error.value());
    if (durability == Durability::Synced && ::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return {code, std::generic_category()};
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return {code, std::generic_category()};
    }
    return {};
}

std::error_code WriteNewFile(const std::string& path, const std::string& bytes, unsigned mode) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return {errno, std::generic_category()};
    int code = 0;
    for (std::size_t written = 0; code == 0 && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n >= 0)
            written += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            code = errno;
    }
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) ::unlink(path.c_str());
    return {code, std::generic_category()};
}

}  // namespace tavlesrv
