#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavlesrv {

// Slows the guessing of logins and document codes. After `wrongTries` wrong tries from one
// client address within `window`, every further try from that address waits `delay` before
// its credentials are checked; at most `waitingPerAddress` of them wait at once, the rest are
// refused. A right try resets nothing: a guesser who knows one code could otherwise keep
// guessing others. Callable from any thread.
class GuessThrottle {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Options {
        int wrongTries = 10;
        std::chrono::seconds window{60};
        std::chrono::milliseconds delay{1000};
        int waitingPerAddress = 2;
        // Addresses remembered at once; past it the one seen least recently is forgotten.
        std::size_t addresses = 16384;
        std::function<TimePoint()> clock = [] { return std::chrono::steady_clock::now(); };
        std::function<void(std::chrono::milliseconds)> sleep;  // empty: this thread sleeps
    };

    enum class Verdict { Free, Slowed, Refused };

    GuessThrottle();
    explicit GuessThrottle(Options options);
    GuessThrottle(const GuessThrottle&) = delete;
    GuessThrottle& operator=(const GuessThrottle&) = delete;

    // Called before a try's credentials are checked. Free: at once. Slowed: returns after
    // the delay. Refused: the address has its full share of tries waiting already.
    // announce runs before the first wait of the address in a window (once a window, so
    // the log says it once, not once a try).
    Verdict Admit(const std::string& address, const std::function<void()>& announce = {});

    // A try whose login or code did not match.
    void RecordWrongTry(const std::string& address);

    const Options& Limits() const { return m_options; }

private:
    struct Entry {
        std::vector<TimePoint> wrongTries;  // the newest ones, oldest first, at most wrongTries
        int waiting = 0;
        std::optional<TimePoint> announced;
        std::list<std::string>::iterator recent;
    };

    bool Slowed(const Entry& entry, TimePoint now) const;
    void Touch(Entry& entry);
    // Forgets the least recently seen addresses that no longer matter, and one more while
    // the table is full.
    void Prune(TimePoint now);

    const Options m_options;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::list<std::string> m_recent;  // most recently seen first
};

}  // namespace tavlesrv
