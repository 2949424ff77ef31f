/*
 * Reads and writes whole files with POSIX calls, reporting failures as std::error_code values
 * built from errno instead of throwing. SideFile is driven in order: open a companion file next to
 * a target, optionally set its mode, write through its descriptor, Complete it to sync and close,
 * then Publish to rename it over the target or Discard to remove it. WriteFileAtomically runs that
 * sequence under a fresh temporary name, and WriteNewFile creates a file that must not exist yet.
 */
#include "base/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace tavlesrv {

namespace {

// errno must be read right after the failing call, before another call can change it.
std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return LastError();
    struct stat info {};
    int code = 0;
    if (::fstat(fd.get(), &info) != 0) {
        code = errno;
    } else if (!S_ISREG(info.st_mode)) {
        // A directory gives EISDIR, and any other file that is not regular, such as a FIFO or
        // device, gives EINVAL.
        code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else {
        // Straight into the string: a large file is not copied a second time. The size is
        // a guess (a file may grow, and /proc files say 0), so the string grows as needed.
        std::size_t filled = 0;
        // One byte past the reported size lets a 10-byte file finish with a read of 0 and no
        // regrowth. A file reporting 0 starts at 1 byte, then grows to 65538 and then 196612.
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        for (;;) {
            if (filled == bytes.size()) bytes.resize(bytes.size() * 2 + 65536);
            const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
            if (n == 0) break;
            if (n < 0) {
                // Interrupted reads are retried; any other error stops the loop, and the string is
                // emptied below.
                if (errno == EINTR) continue;
                code = errno;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        bytes.resize(filled);
    }
    if (code != 0) bytes.clear();
    return {code, std::generic_category()};
}

std::error_code WriteAll(int fd, std::string_view bytes) {
    // write may take fewer bytes than asked; the rest is sent from where it stopped, and EINTR
    // repeats the call.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

SideFile::SideFile(std::string target, std::string sideName, Taken taken)
    : m_target(std::move(target)), m_path(std::move(sideName)) {
    // mkostemp replaces the six X with a unique suffix and creates the file at once.
    if (taken == Taken::FreshName) {
        m_path += "XXXXXX";
        m_fd.reset(::mkostemp(m_path.data(), O_CLOEXEC));
    } else {
        // Replace truncates an existing side file; the other modes use O_EXCL, so an existing name
        // makes open fail.
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (taken == Taken::Replace ? O_TRUNC : O_EXCL);
        m_fd.reset(::open(m_path.c_str(), flags, 0666));
        // KeepIt leaves an existing file alone and tries its name plus a dot and a unique suffix.
        if (!m_fd.valid() && taken == Taken::KeepIt && errno == EEXIST) {
            std::string pattern = m_path + ".XXXXXX";
            m_fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
            if (m_fd.valid()) m_path = std::move(pattern);
        }
    }
    if (!m_fd.valid()) m_openError = LastError();
}

void SideFile::KeepTargetMode() {
    struct stat old {};
    // Only a regular target lends its mode; the 07777 mask keeps the setuid, setgid and sticky
    // bits along with the permissions.
    if (::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_fd.get(), old.st_mode & 07777);
}

std::error_code SideFile::SetMode(unsigned mode) {
    if (::fchmod(m_fd.get(), static_cast<mode_t>(mode)) != 0) return LastError();
    return {};
}

std::error_code SideFile::Complete(Sync sync, std::optional<std::time_t> modified) {
    // Data flushes contents only, All also flushes metadata, and None skips both.
    if (sync == Sync::Data && ::fdatasync(m_fd.get()) != 0) return LastError();
    if (sync == Sync::All && ::fsync(m_fd.get()) != 0) return LastError();
    if (modified) {
        // UTIME_OMIT leaves the access time unchanged; only the modification time is set, to whole
        // seconds, and a futimens failure is not reported.
        const timespec times[2] = {{0, UTIME_OMIT}, {*modified, 0}};
        ::futimens(m_fd.get(), times);
    }
    if (::close(m_fd.release()) != 0) return LastError();
    return {};
}

std::error_code SideFile::Publish() {
    // rename swaps the target in one step, so readers see the old file or the new one. m_done is
    // set only on success, so Discard still removes the side file after a failed rename.
    if (::rename(m_path.c_str(), m_target.c_str()) != 0) return LastError();
    m_done = true;
    return {};
}

void SideFile::Discard() {
    // After Publish, or after an earlier Discard, this does nothing.
    if (m_done) return;
    m_done = true;
    m_fd.reset();
    ::unlink(m_path.c_str());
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
    // For a link, the side file goes beside the final target and is renamed over it, keeping the
    // link; if canonical fails, the link path itself is the target.
    if (std::filesystem::is_symlink(path, ignored)) {
        const std::filesystem::path resolved = std::filesystem::canonical(path, ignored);
        if (!ignored) target = resolved.string();
    }
    SideFile side(target, target + ".tmp-", SideFile::Taken::FreshName);
    if (!side.Valid()) return side.OpenError();
    struct stat existing {};
    // An existing target keeps its permission bits; a new file gets newFileMode, set through
    // fchmod, which the umask does not narrow.
    const unsigned mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                                                                 : newFileMode;
    if (const std::error_code error = side.SetMode(mode)) return error;
    if (const std::error_code error = write(side.Fd())) return error;
    // Only Synced calls fsync before the rename.
    const auto sync = durability == Durability::Synced ? SideFile::Sync::All : SideFile::Sync::None;
    if (const std::error_code error = side.Complete(sync)) return error;
    return side.Publish();
}

std::error_code WriteNewFile(const std::string& path, const std::string& bytes, unsigned mode) {
    // O_EXCL makes this fail with EEXIST when the name is already taken; here the umask does apply
    // to mode.
    UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (!fd.valid()) return LastError();
    std::error_code error = WriteAll(fd.get(), bytes);
    if (!error && ::fsync(fd.get()) != 0) error = LastError();
    if (::close(fd.release()) != 0 && !error) error = LastError();
    // A failed write, fsync or close unlinks the new file.
    if (error) ::unlink(path.c_str());
    return error;
}

}  // namespace tavlesrv
