#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavlesrv {

// The bytes of the files held open for sending (pages, document copies), in all and per
// client address, so slow readers cannot make the data root's disk and the descriptors
// hold an unbounded amount: past a bound, the address's new requests are refused.
class SendBudget {
public:
    SendBudget(std::uint64_t total, std::uint64_t perAddress)
        : m_total(total), m_perAddress(perAddress) {}

    enum class State { Room, TotalFull, AddressFull };
    State Check(const std::string& address) const;
    void Hold(const std::string& address, std::uint64_t bytes);
    void Release(const std::string& address, std::uint64_t bytes);
    std::uint64_t Held() const;

private:
    const std::uint64_t m_total;
    const std::uint64_t m_perAddress;
    mutable std::mutex m_mutex;
    std::uint64_t m_held = 0;
    std::unordered_map<std::string, std::uint64_t> m_byAddress;
};

}  // namespace tavlesrv
