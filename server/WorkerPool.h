#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tavlesrv {

// A fixed set of threads for the work that blocks (database calls), fed fairly: one client
// address runs at most a share of the threads at a time, and the waiting work is taken from
// the addresses in turn, not in arrival order, so one busy address cannot starve the others.
// The queue is bounded in total and per address; past either bound a job is refused at once
// instead of letting waiting work grow without end.
class WorkerPool {
public:
    struct Shares {
        std::size_t queueLength = 256;      // jobs waiting in all, beyond the threads' own
        std::size_t runningPerAddress = 4;  // threads one address holds at a time
        std::size_t queuePerAddress = 32;   // jobs one address has waiting beyond its share
    };
    enum class Admission { Queued, QueueFull, AddressFull, Stopping };

    WorkerPool(std::size_t threads, Shares shares);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the job of the address; anything but Queued: the job is not run.
    Admission TrySubmit(const std::string& address, std::function<void()> job);
    // Drops the jobs still waiting, lets the running ones finish and joins every thread.
    void Stop();

    std::size_t Threads() const { return m_threads.size(); }

private:
    struct Address {
        std::deque<std::function<void()>> waiting;
        std::size_t running = 0;
        bool inTurn = false;  // in m_turns
    };

    void Run();
    // Puts the address in line for a thread when it has work waiting and room in its share.
    void OfferTurn(const std::string& key, Address& address);

    const Shares m_shares;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unordered_map<std::string, Address> m_addresses;
    std::deque<std::string> m_turns;  // addresses that may start a job, in turn
    std::size_t m_waiting = 0;
    std::size_t m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace tavlesrv
