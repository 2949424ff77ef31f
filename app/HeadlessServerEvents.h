#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/ServerEvents.h"

namespace tavlesrv {

// Stands in for the server window when there is none: view lines go to standard output
// through a queue, so a slow reader of the output never holds up a connection thread.
class HeadlessServerEvents : public ServerEvents {
public:
    HeadlessServerEvents();
    ~HeadlessServerEvents() override;

    void ViewLine(std::string line) override;
    void ViewLines(ViewLineBlock block) override;
    void ListenerStateChanged(bool active) override;
    void ShowError(std::string text) override;

private:
    // One line, or several joined by '\n'.
    void Queue(std::string lines);
    void WriteLoop(std::stop_token stop);

    static constexpr std::size_t kMaxQueued = 10000;
    static constexpr std::chrono::milliseconds kGather{20};
    std::mutex m_mutex;
    std::condition_variable_any m_ready;
    std::deque<std::string> m_lines;
    std::jthread m_writer;
};

}  // namespace tavlesrv
