#pragma once

#include <chrono>
#include <thread>

namespace tavlesrv::test {

// Generous: only a broken program ever waits this long.
inline constexpr std::chrono::seconds kDeadline{20};

// Polls the condition until it holds; false when the deadline passed first. The deadline
// only keeps a broken run from hanging, it is never what a test measures.
template <typename Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds deadline = kDeadline,
               std::chrono::milliseconds interval = std::chrono::milliseconds(5)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}  // namespace tavlesrv::test
