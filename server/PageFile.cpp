#include "server/PageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/FileIO.h"
#include "base/TextFile.h"

namespace tavlesrv {

namespace {

// Pages are small; this only bounds the memory of an unusually long one.
constexpr std::size_t kFlushThreshold = 64 * 1024;


}  // namespace

FileWriteError::FileWriteError(const std::string& path, int code)
    : std::runtime_error("Kan ikkje skrive fila " + path + ": " + std::strerror(code)) {}

PageFile::PageFile(std::string path, TextFileFailureHandler onFailure) : m_path(std::move(path)) {
    std::string pattern = m_path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int code = errno != 0 ? errno : EIO;
        const std::string message =
            "Feil under oppretting av ny fil: " + m_path + "  (" + std::to_string(code) + ")";
        if (onFailure)
            onFailure(message);
        else
            LogTextFileFailure(message);
        m_error = code;
        return;
    }
    // mkostemp gives 0600, which is what a page with a visitor's links needs.
    m_fd.reset(fd);
    m_temporary = std::move(pattern);
}

PageFile::~PageFile() {
    if (!m_published) Discard();
}

void PageFile::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
}

void PageFile::Write(std::string_view bytes) {
    if (!Ok()) return;
    if (bytes.size() >= kFlushThreshold) {
        // A big piece (of a stored document) goes to the file as it is, not through a copy.
        if (Flush())
            if (const auto error = WriteAll(m_fd.get(), bytes)) Fail(error.value());
        return;
    }
    m_buffer.append(bytes);
    if (m_buffer.size() >= kFlushThreshold) Flush();
}

bool PageFile::Flush() {
    if (!Ok()) return false;
    if (const auto error = WriteAll(m_fd.get(), m_buffer)) Fail(error.value());
    m_buffer.clear();
    return Ok();
}

void PageFile::Fail(int code) {
    if (m_error == 0) m_error = code != 0 ? code : EIO;
}

void PageFile::Discard() {
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_fd.reset();
    m_buffer.clear();
}

bool PageFile::Replace() {
    // Swapping the two names puts the new file in place as atomically as a rename over the
    // old one, without what ext4 does on such a rename: it forces the new file's data out to
    // the disk at once, costing a disk write per request. The old file then goes under the
    // temporary name.
    if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_path.c_str(), RENAME_EXCHANGE) ==
        0) {
        if (::unlink(m_temporary.c_str()) == 0 || errno == ENOENT) return true;
        // Something that cannot be replaced (a folder): as a rename over it, the name keeps it.
        const int code = errno;
        ::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_path.c_str(), RENAME_EXCHANGE);
        errno = code == EPERM ? EISDIR : code;
        return false;
    }
    // Nothing there yet, or a file system that cannot swap names.
    return ::rename(m_temporary.c_str(), m_path.c_str()) == 0;
}

SendableFile PageFile::Publish(Retention retention) {
    if (m_published) throw FileWriteError(m_path, EALREADY);
    struct stat status {};
    if (Flush() &&
        ((retention == Retention::RemoveOnceSent && ::fstat(m_fd.get(), &status) != 0) ||
         ::lseek(m_fd.get(), 0, SEEK_SET) != 0 || !Replace()))
        Fail(errno);
    if (m_error != 0) {
        // A half-written page is never put in place of a complete one, and an older file of
        // the name is never sent instead.
        Discard();
        throw FileWriteError(m_path, m_error);
    }
    m_published = true;
    m_temporary.clear();
    SendableFile result{.path = m_path, .opened = std::move(m_fd)};
    if (retention == Retention::RemoveOnceSent)
        result.removal = FileRemoval(m_path, status.st_dev, status.st_ino);
    return result;
}

}  // namespace tavlesrv
