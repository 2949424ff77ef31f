#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavlesrv {

// Slows the guessing of logins and document codes. After `wrongTries` wrong tries from one
// client address within `window`, the address's further tries are spaced out: the first
// waits `delay`, each next one twice the step before, up to `longestDelay`, so a guesser
// checks at most about one code a minute once slowed. The step falls back only after the
// address has been quiet for `quiet`. At most `waitingPerAddress` tries of an address wait
// at once, the rest are refused. A right try resets nothing: a guesser who knows one code
// could otherwise keep guessing others. The wait itself is the caller's (a timer): no
// thread sleeps here. Callable from any thread.
class GuessThrottle {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Options {
        int wrongTries = 10;
        std::chrono::seconds window{60};
        std::chrono::milliseconds delay{1000};
        std::chrono::milliseconds longestDelay{60000};
        std::chrono::seconds quiet{600};
        int waitingPerAddress = 2;
        // Addresses remembered at once; past it the one seen least recently is forgotten.
        std::size_t addresses = 16384;
        std::function<TimePoint()> clock = [] { return std::chrono::steady_clock::now(); };
    };

    enum class Verdict { Free, Slowed, Refused };
    struct Decision {
        Verdict verdict = Verdict::Free;
        std::chrono::milliseconds wait{0};  // Slowed: how long the try waits before it runs
    };

    GuessThrottle();
    explicit GuessThrottle(Options options);
    GuessThrottle(const GuessThrottle&) = delete;
    GuessThrottle& operator=(const GuessThrottle&) = delete;

    // Called when a try with credentials arrives, before they are checked. announce runs
    // when the address is first slowed in a spell (once, so the log says it once).
    Decision Admit(const std::string& address, const std::function<void()>& announce = {});

    // A try whose login or code did not match.
    void RecordWrongTry(const std::string& address);

    const Options& Limits() const { return m_options; }

private:
    struct Entry {
        std::vector<TimePoint> wrongTries;  // the newest ones, oldest first, at most wrongTries
        std::chrono::milliseconds step{0};  // the spacing now; 0: not slowed
        TimePoint lastSlot{};               // when the latest slowed try runs
        std::deque<TimePoint> waitingSlots;  // slowed tries not yet run
        std::list<std::string>::iterator recent;
    };

    bool Slowed(Entry& entry, TimePoint now) const;
    TimePoint LastActivity(const Entry& entry) const;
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
