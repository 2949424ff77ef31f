#include "server/PageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/FileIO.h"
#include "base/TextFile.h"

namespace tavlesrv {

namespace {

// Pages are small; this only bounds the memory of an unusually long one.
constexpr std::size_t kFlushThreshold = 64 * 1024;


}  // namespace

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
        return;
    }
    m_fd.reset(fd);
    m_temporary = std::move(pattern);
    // mkstemp gives 0600; a published page is readable like any other file of the data root.
    ::fchmod(fd, 0644);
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
    m_buffer.append(bytes);
    if (m_buffer.size() >= kFlushThreshold) Flush();
}

bool PageFile::Flush() {
    if (!Ok()) return false;
    if (WriteAll(m_fd.get(), m_buffer)) m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

void PageFile::Discard() {
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_fd.reset();
    m_buffer.clear();
}

SendableFile PageFile::Publish() {
    SendableFile result{m_path, {}};
    if (m_published || !Flush() || ::lseek(m_fd.get(), 0, SEEK_SET) != 0 ||
        ::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        // A half-written page is never put in place of a complete one.
        Discard();
        m_failed = true;
        return result;
    }
    m_published = true;
    m_temporary.clear();
    result.opened = std::move(m_fd);
    return result;
}

}  // namespace tavlesrv
