#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavlesrv {

// What the listener needs of an open connection to end it.
class StoppableConnection {
public:
    virtual ~StoppableConnection() = default;
    // Any thread; returns at once, the connection closes on its own thread.
    virtual void Stop() = 0;
};

// The open connections: how many in all and per client address (the caps that keep one
// client from taking every connection), and the list a stop goes through.
class ConnectionTable {
public:
    enum class Admission { Admitted, TotalFull, AddressFull };

    // Counts the connection in when both caps allow it.
    Admission Admit(const std::string& address, std::size_t totalCap, std::size_t addressCap);
    // Makes an admitted connection stoppable.
    void Add(StoppableConnection* key, std::weak_ptr<StoppableConnection> connection);
    // Counts an admitted connection out (key null: it was never added).
    void Remove(StoppableConnection* key, const std::string& address);
    // Asks every open connection to stop.
    void StopAll();

    std::size_t Open() const;
    std::size_t OpenFrom(const std::string& address) const;

private:
    mutable std::mutex m_mutex;
    std::size_t m_total = 0;
    std::unordered_map<std::string, std::size_t> m_perAddress;
    std::unordered_map<StoppableConnection*, std::weak_ptr<StoppableConnection>> m_open;
};

}  // namespace tavlesrv
