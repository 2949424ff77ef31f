#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavlesrv {

// A fixed set of threads for the work that blocks (database calls, page and document files),
// fed through a bounded queue: a full queue refuses at once instead of letting waiting work
// grow without end.
class WorkerPool {
public:
    WorkerPool(std::size_t threads, std::size_t queueLength);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool is stopping; the job is then not run.
    bool TrySubmit(std::function<void()> job);
    // Drops the jobs still waiting, lets the running ones finish and joins every thread.
    void Stop();

    std::size_t Threads() const { return m_threads.size(); }

private:
    void Run();

    const std::size_t m_queueLength;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace tavlesrv
