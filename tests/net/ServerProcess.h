/*
 * Starts a helper server as a child process with its standard output on a pipe, and takes the
 * first line the child prints as its port number. On destruction it sends SIGTERM to the child and
 * waits for it to end. The constructor blocks until it reads a newline or the end of that output.
 * Copying is deleted, so no two objects kill and reap the same child.
 */
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavlesrv::test {

// A helper server the test starts (a script that prints its port on the first line of its
// output) and stops again.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& command) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        // When exec fails, the child exits with 127 having printed nothing, so the read below sees
        // end of output at once and the empty line throws.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (line.empty()) throw std::runtime_error("helper server did not start: " + command[0]);
        // std::stoi throws when the line does not begin with a number, so a helper that prints
        // something else first fails here.
        m_port = std::stoi(line);
    }
    ~ServerProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace tavlesrv::test
