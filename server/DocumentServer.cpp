#include "server/DocumentServer.h"

#include <string>
#include <vector>

#include "server/CertificateMaker.h"
#include "server/ServedFiles.h"

namespace tavlesrv {

DocumentServer::DocumentServer(SettingsStore& settings, FolderRegistry& folders, Log& log,
                               ServerEvents& events, Options options)
    : m_settings(settings),
      m_log(log),
      m_tls(options.tls),
      m_logger(events, [&log](std::string_view line) { log.LogLine(line); }),
      m_roots(ResolvePageRoots(ReadPageRoots(settings), folders)),
      m_stylesheet(m_roots, folders),
      m_pages{m_logger, settings, m_roots},
      m_dispatcher(m_logger, m_state, settings, m_roots, m_stylesheet, MakeDatabaseRoutes(m_pages)),
      m_listener(
          m_logger, m_state,
          [this](const HttpRequest& request) { return m_dispatcher.HandleRequest(request); },
          options.limits),
      m_activation(m_listener, m_logger, m_state, settings, log, options.tls) {
    // A log that cannot be written is told in the view too, not only on standard error.
    m_logger.SetLinesSink(
        [&log](std::span<const std::string_view> lines) { log.LogLines(lines); });
    m_log.SetTroubleReport([this](const std::string& text) { m_logger.ServerLog(0, text); });
    m_listener.SetPlanner(
        [this](const HttpRequest& request) { return m_dispatcher.Plan(request); });
    m_dispatcher.SetPrivateFiles([this] {
        // Fixed for the server's life (the log's name once it is first asked for): worked out
        // once, not for every static request.
        std::call_once(m_privateFilesOnce, [this] {
            m_privateFiles = {m_tls.certificateFile, CaKeyFileFor(m_tls.certificateFile),
                              m_log.LogFileName()};
        });
        return m_privateFiles;
    });
}

bool DocumentServer::Activate() {
    const bool result = m_activation.StartListener();
    if (m_listener.Active()) WarnAboutOverlappingRoots();
    return result;
}

void DocumentServer::WarnAboutOverlappingRoots() {
    const std::vector<std::string> found = OverlappingRoots(
        m_roots.HttpRoot,
        OwnFolders(m_roots.DataRoot, m_settings.SettingsFile(), m_log.LogFileName()));
    if (found.empty()) return;
    std::string list;
    for (const std::string& item : found) list += (list.empty() ? "" : ", ") + item;
    m_logger.ServerLog(0, "ÅTVARING: HTTP-rotmappa " + m_roots.HttpRoot + " inneheld " + list +
                              "; filene til programmet der blir ikkje sende ut");
}

DocumentServer::DocumentServer(SettingsStore& settings, FolderRegistry& folders, Log& log,
                               ServerEvents& events)
    : DocumentServer(settings, folders, log, events, Options{}) {}

// The listener stops (and joins its threads) before the dispatcher it calls goes away.
DocumentServer::~DocumentServer() {
    m_listener.Deactivate();
    m_log.SetTroubleReport({});
}

}  // namespace tavlesrv
