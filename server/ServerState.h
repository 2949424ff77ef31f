#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "server/GuessThrottle.h"

namespace tavlesrv {

// State shared by the window thread and the connection threads.
struct ServerState {
    ServerState() = default;
    explicit ServerState(GuessThrottle::Options guesses) : Guesses(std::move(guesses)) {}

    std::atomic<std::int32_t> RequestCounter{0};  // requests begun since start
    std::atomic<bool> ServeFiles{false};          // static files from the HTTP root
    GuessThrottle Guesses;                        // wrong logins and codes per client address
};

}  // namespace tavlesrv
