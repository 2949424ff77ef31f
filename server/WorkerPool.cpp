#include "server/WorkerPool.h"

#include <algorithm>
#include <utility>

#include "base/ThreadRole.h"

namespace tavlesrv {

WorkerPool::WorkerPool(std::size_t threads, Shares shares) : m_shares(shares) {
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] {
            TakeThreadRole(ThreadRole::DatabaseWorker);
            Run();
        });
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::OfferTurn(const std::string& key, Address& address) {
    if (address.inTurn || address.waiting.empty() ||
        address.running >= std::max<std::size_t>(1, m_shares.runningPerAddress))
        return;
    address.inTurn = true;
    m_turns.push_back(key);
    m_wake.notify_one();
}

WorkerPool::Admission WorkerPool::TrySubmit(const std::string& key, std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return Admission::Stopping;
    // Counted with the jobs a thread is about to take, so a burst that free threads can run
    // is never refused.
    if (m_waiting + m_running >= m_threads.size() + m_shares.queueLength)
        return Admission::QueueFull;
    Address& address = m_addresses[key];
    if (address.waiting.size() + address.running >=
        std::max<std::size_t>(1, m_shares.runningPerAddress) + m_shares.queuePerAddress)
        return Admission::AddressFull;
    address.waiting.push_back(std::move(job));
    ++m_waiting;
    OfferTurn(key, address);
    return Admission::Queued;
}

void WorkerPool::Stop() {
    std::unordered_map<std::string, Address> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // The running jobs' addresses stay: their threads count themselves out there.
        for (auto& [key, address] : m_addresses) dropped[key].waiting.swap(address.waiting);
        m_turns.clear();
        m_waiting = 0;
    }
    m_wake.notify_all();
    // Destroyed outside the lock: a job's captures may do work of their own when released.
    dropped.clear();
    for (std::thread& thread : m_threads)
        if (thread.joinable()) thread.join();
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        std::string key;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_turns.empty(); });
            if (m_stopping) return;
            key = std::move(m_turns.front());
            m_turns.pop_front();
            Address& address = m_addresses.at(key);
            address.inTurn = false;
            job = std::move(address.waiting.front());
            address.waiting.pop_front();
            --m_waiting;
            ++m_running;
            ++address.running;
            // Back to the end of the line: the other addresses come first.
            OfferTurn(key, address);
        }
        job();
        job = nullptr;  // its captures go before the count says the job is done
        std::lock_guard lock(m_mutex);
        Address& address = m_addresses.at(key);
        --address.running;
        --m_running;
        if (address.running == 0 && address.waiting.empty() && !address.inTurn)
            m_addresses.erase(key);
        else if (!m_stopping)
            OfferTurn(key, address);
    }
}

}  // namespace tavlesrv
