#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/DatabasePages.h"
#include "server/DatabaseSession.h"
#include "server/Dispatcher.h"
#include "server/Listener.h"
#include "server/ListenerActivation.h"
#include "server/PageFrame.h"
#include "server/ServerEvents.h"
#include "server/ServerLog.h"
#include "server/ServerState.h"
#include "settings/FolderRegistry.h"
#include "base/Log.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The document server as one owned object: page roots and stylesheet read once at start,
// the database pages, dispatch, listener and its activation. The window (or the headless program)
// supplies the events and calls Activate where showing the window and the START/STOP buttons would.
class DocumentServer {
public:
    struct Options {
        ListenerLimits limits;
        TlsSettings tls;
    };

    DocumentServer(SettingsStore& settings, FolderRegistry& folders, Log& log, ServerEvents& events,
                   Options options);
    DocumentServer(SettingsStore& settings, FolderRegistry& folders, Log& log,
                   ServerEvents& events);
    ~DocumentServer();

    // START: the listener's activation, and a warning line when the HTTP root holds the
    // program's own folders.
    bool Activate();
    Listener& GetListener() { return m_listener; }
    ServerLogger& Logger() { return m_logger; }
    ServerState& State() { return m_state; }
    const PageRoots& Roots() const { return m_roots; }

private:
    void WarnAboutOverlappingRoots();

    SettingsStore& m_settings;
    Log& m_log;
    TlsSettings m_tls;
    std::once_flag m_privateFilesOnce;
    std::vector<std::string> m_privateFiles;  // the certificate, its CA key, the log
    ServerLogger m_logger;
    ServerState m_state;
    PageRoots m_roots;
    Stylesheet m_stylesheet;
    DatabasePages m_pages;
    Dispatcher m_dispatcher;
    Listener m_listener;
    ListenerActivation m_activation;
};

}  // namespace tavlesrv
