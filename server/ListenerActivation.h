#pragma once

#include <vector>

#include "server/Listener.h"
#include "server/ServerLog.h"
#include "server/ServerState.h"
#include "base/Log.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The bindings an activation makes, from the current section of the settings: the plain one,
// then the TLS one when HTTPS is on and its port is above 0.
std::vector<Binding> ReadBindings(const SettingsStore& settings);

// Starts, restarts and stops the listener from the settings, read anew at every call, and
// leaves the window's buttons showing the listener's real state. Runs on the window thread.
class ListenerActivation {
public:
    ListenerActivation(Listener& listener, ServerLogger& logger, ServerState& state,
                       SettingsStore& settings, Log& log, TlsSettings tls = {});

    // Starts (or restarts) the listener as the settings say, or stops it when they switch
    // it off (the package's acActivateExecute). Errors of binding or stopping go to the
    // operator (ServerEvents::ShowError); the buttons then keep their previous states.
    // Returns false in that case.
    bool StartListener();

private:
    void Stop(const char* afterLine);

    Listener& m_listener;
    ServerLogger& m_logger;
    ServerState& m_state;
    SettingsStore& m_settings;
    Log& m_log;
    TlsSettings m_tls;
};

}  // namespace tavlesrv
