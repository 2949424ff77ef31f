/*
 * Removes a written file once, and only while its name still leads to the same device and inode.
 */
#include "server/SendableFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tavlesrv {

FileRemoval& FileRemoval::operator=(FileRemoval&& other) noexcept {
    if (this != &other) {
        // Run comes first so the file already guarded is handled before taking the other's;
        // emptying the other's path makes its destructor do nothing.
        Run();
        m_path = std::exchange(other.m_path, std::string());
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

void FileRemoval::Run() {
    if (m_path.empty()) return;
    struct stat status {};
    if (::lstat(m_path.c_str(), &status) == 0 && status.st_dev == m_device &&
        status.st_ino == m_inode)
        ::unlink(m_path.c_str());
    m_path.clear();
}

}  // namespace tavlesrv
