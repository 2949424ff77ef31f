#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>

#include <string>

#include "base/UniqueFd.h"

namespace tavlesrv {

// Removes a written file when its owner lets go of it (the response, once the listener has
// sent it or dropped it), provided the name still refers to the file that was written: a
// later request may have put its own file there meanwhile.
class FileRemoval {
public:
    FileRemoval() = default;
    FileRemoval(std::string path, dev_t device, ino_t inode)
        : m_path(std::move(path)), m_device(device), m_inode(inode) {}
    ~FileRemoval() { Run(); }
    FileRemoval(FileRemoval&& other) noexcept { *this = std::move(other); }
    FileRemoval& operator=(FileRemoval&& other) noexcept;
    FileRemoval(const FileRemoval&) = delete;
    FileRemoval& operator=(const FileRemoval&) = delete;

    bool Armed() const { return !m_path.empty(); }
    // Removes the file now (when it is still the written one); afterwards does nothing.
    void Run();

private:
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// A file for the response sender: its name, and when the producer already holds it open
// (a page published under its fixed name), the open descriptor, so that a later request
// replacing the file cannot change what this one sends.
struct SendableFile {
    std::string path;
    UniqueFd opened = {};  // invalid: the sender opens path itself
    std::optional<struct stat> status = std::nullopt;  // opened's, when the producer has just asked
    FileRemoval removal = {};  // armed: the file goes once it has been sent
    int openError = 0;    // the producer's open failed with this errno: it is reported, and
                          // the name never opened again
};

}  // namespace tavlesrv
