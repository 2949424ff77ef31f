#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace tavlesrv {

// An owned file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// A file for the response sender: its name, and when the producer already holds it open
// (a page published under its fixed name), the open descriptor, so that a later request
// replacing the file cannot change what this one sends.
struct SendableFile {
    std::string path;
    UniqueFd opened;  // invalid: the sender opens path itself
};

}  // namespace tavlesrv
