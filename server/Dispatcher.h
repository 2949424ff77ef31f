#pragma once

#include <ctime>
#include <functional>
#include <vector>

#include "server/HttpMessage.h"
#include "server/Listener.h"
#include "server/PageFrame.h"
#include "server/ServedFiles.h"
#include "server/RewrittenFile.h"
#include "server/ServerLog.h"
#include "server/ServerState.h"
#include "server/StaticRoot.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The database routes, filled in where the database session lives; an empty one produces
// nothing (the client gets the listener's 404).
struct DatabaseRoutes {
    std::function<void(RequestContext&)> documentList;
    std::function<void(RequestContext&)> document;
    std::function<void(RequestContext&)> album;
    std::function<void(RequestContext&)> productList;
    std::function<void(RequestContext&)> contactList;
};

// Numbers, logs and routes every GET, HEAD and POST request. A function of the request:
// sockets, threads and TLS live in the listener.
class Dispatcher {
public:
    Dispatcher(ServerLogger& logger, ServerState& state, SettingsStore& settings,
               const PageRoots& roots, Stylesheet& stylesheet, DatabaseRoutes routes = {});

    // Answers one GET, HEAD or POST request (the package's HTTPServerCommandGet). Errors that
    // escape a route are answered with 500 and their text.
    HttpResponse HandleRequest(const HttpRequest& request);
    // How the listener runs the request: on a database worker or at once on its I/O thread;
    // a request with credentials from an address that guessed wrong too often waits first
    // (a timer), or gets 503.
    RequestPlan Plan(const HttpRequest& request);

    // The program's files beside the settings file that static serving must refuse (the
    // certificate, the log); asked for when static serving looks them up again (at most
    // once a second, or when the file being served changed lately).
    void SetPrivateFiles(std::function<std::vector<std::string>()> files) {
        m_privateFiles = std::move(files);
    }

    // Which route answers a request: it decides where the request runs (the database
    // routes on the workers) and the headers that protect its visitor.
    enum class RouteKind { StartPage, Stylesheet, Picture, SearchForm, Database, StaticFile };

private:
    RouteKind KindOf(const std::string& document, const ParameterList& parameters) const;
    const std::function<void(RequestContext&)>* DatabaseRoute(const std::string& document) const;
    RouteKind Route(RequestContext& context);
    void SendPicture(RequestContext& context, const std::string& fileName);
    void ServeStaticFile(RequestContext& context);

    ServerLogger& m_logger;
    ServerState& m_state;
    SettingsStore& m_settings;
    const PageRoots& m_roots;
    Stylesheet& m_stylesheet;
    DatabaseRoutes m_routes;
    std::function<std::vector<std::string>()> m_privateFiles;
    std::time_t m_started;
    StaticRoot m_staticRoot;
    // The built-in pictures' files in the data root, by BuiltinPicture.
    std::vector<RewrittenFile> m_pictureFiles;
};

// True when the request path may be looked for in the root: a root is set, and the path has
// no ".." segment, backslash or control character (NUL included). Links are judged when
// the file is opened (StaticRoot).
bool IsSafeStaticPath(const std::string& root, const std::string& document);

}  // namespace tavlesrv
