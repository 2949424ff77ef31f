#include "server/DocumentServer.h"

namespace tavlesrv {

DocumentServer::DocumentServer(SettingsStore& settings, FolderRegistry& folders, Log& log,
                               ServerEvents& events, Options options)
    : m_logger(events, [&log](std::string_view line) { log.LogLine(line); }),
      m_roots(ReadPageRoots(settings)),
      m_stylesheet(m_roots, folders),
      m_pages{m_logger, settings, m_roots, m_storage},
      m_dispatcher(m_logger, m_state, settings, m_roots, m_stylesheet, MakeDatabaseRoutes(m_pages)),
      m_listener(
          m_logger, m_state,
          [this](const HttpRequest& request) { return m_dispatcher.HandleRequest(request); },
          options.limits),
      m_activation(m_listener, m_logger, m_state, settings, log, options.tls) {}

DocumentServer::DocumentServer(SettingsStore& settings, FolderRegistry& folders, Log& log,
                               ServerEvents& events)
    : DocumentServer(settings, folders, log, events, Options{}) {}

// The listener stops (and joins its threads) before the dispatcher it calls goes away.
DocumentServer::~DocumentServer() { m_listener.Deactivate(); }

}  // namespace tavlesrv
