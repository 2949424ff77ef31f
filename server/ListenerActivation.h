#pragma once

#include "server/Listener.h"
#include "server/ServerLog.h"
#include "server/ServerState.h"
#include "base/Log.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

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
