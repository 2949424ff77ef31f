#pragma once

#include "server/Listener.h"
#include "server/ServerLog.h"
#include "base/Log.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// Starts, restarts and stops the listener from the settings, read anew at every call, and
// leaves the window's buttons showing the listener's real state. Runs on the window thread.
class ListenerActivation {
public:
    ListenerActivation(Listener& listener, ServerLogger& logger, ServerState& state,
                       SettingsStore& settings, Log& log, TlsSettings tls = {});

    // Errors of binding or stopping go to the operator (ServerEvents::ShowError); the
    // buttons then keep their previous states. Returns false in that case.
    bool acActivateExecute();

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
