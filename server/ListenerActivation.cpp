/*
 * Turns the settings into listener bindings and drives the listener from the window thread.
 * ReadBindings takes one lock on the store, so the plain and TLS bindings come from a single state
 * of it. StartListener checks the enable switch, stops a running listener before each restart,
 * logs every binding, copies the file-serving choice into the shared server state and then
 * activates. A failed activation is shown to the operator and returns false without reporting a
 * state change.
 */
#include "server/ListenerActivation.h"

#include <exception>
#include <mutex>
#include <string>

namespace tavlesrv {

std::vector<Binding> ReadBindings(const SettingsStore& settings) {
    // One state of the store for all the reads.
    std::lock_guard lock(settings);
    std::vector<Binding> bindings;
    bindings.push_back({settings.GetSetting("Doc_HTTP_Server_IP"),
                        settings.GetSettingInt("Doc_HTTP_Server_PORT"), false});
    // A TLS binding needs both the switch and a positive port; with HTTPS on and port 0 only the
    // plain binding is made.
    const int tlsPort = settings.GetSettingInt("Doc_HTTP_Server_PORT_SSL");
    if (settings.GetSettingBool("Doc_HTTP_UseSSL") && tlsPort > 0)
        bindings.push_back({settings.GetSetting("Doc_HTTP_Server_IP_SSL"), tlsPort, true});
    return bindings;
}

ListenerActivation::ListenerActivation(Listener& listener, ServerLogger& logger, ServerState& state,
                                       SettingsStore& settings, Log& log, TlsSettings tls)
    : m_listener(listener),
      m_logger(logger),
      m_state(state),
      m_settings(settings),
      m_log(log),
      m_tls(std::move(tls)) {}

void ListenerActivation::Stop(const char* afterLine) {
    // Stopping cannot fail here; the line follows whatever happened.
    m_listener.Deactivate();
    m_logger.ServerLog(0, afterLine);
}

bool ListenerActivation::StartListener() {
    if (!m_settings.GetSettingBool("Doc_HTTP_Server_ENABLED")) {
        // Switched off: a running listener is stopped, the state is reported whether or not it
        // ran, and the call succeeds since nothing can fail.
        if (m_listener.Active()) Stop("Zodizudaravaren er ikkje aktiv (STOGGA).");
        m_logger.Events().ListenerStateChanged(m_listener.Active());
        return true;
    }
    // A running server always keeps its log.
    m_log.SetLogToFile(true);
    // A restart stops the old run first, so the activation below always begins from an inactive
    // listener.
    if (m_listener.Active()) {
        m_logger.ServerLog(0, "Stoggar dokumenttenaren");
        Stop("Zodizudaravaren er ikkje lengre aktiv.");
    }

    const std::vector<Binding> bindings = ReadBindings(m_settings);
    for (const Binding& binding : bindings)
        m_logger.ServerLog(0, "Legg til binding til IP-adresse " + binding.address + ", port " +
                                  std::to_string(binding.port));
    // Set before activation, so the new run's requests see the current choice.
    m_state.ServeFiles = m_settings.GetSettingBool("Doc_HTTP_Server_serve_files");
    m_logger.ServerLog(0, "Startar dokumenttenaren...");

    std::string error;
    // Activate throws on a binding or TLS failure and leaves the listener inactive; only its text
    // is kept, for the log and the operator.
    try {
        m_listener.Activate(bindings, m_tls);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    m_logger.ServerLog(0, "Zodizudaravaren er klar til forespurnader.");
    if (!error.empty()) {
        // The operator sees why; the buttons stay as they were.
        m_logger.ServerLog(0, "FEIL: " + error);
        m_logger.Events().ShowError(error);
        return false;
    }
    m_logger.Events().ListenerStateChanged(m_listener.Active());
    return true;
}

}  // namespace tavlesrv
