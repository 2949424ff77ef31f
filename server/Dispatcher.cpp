#include "server/Dispatcher.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "server/BuiltinPictures.h"
#include "server/FileSender.h"
#include "server/LogText.h"
#include "server/PageFile.h"
#include "server/StartPage.h"

namespace tavlesrv {

namespace {

// The route's name: the path without its leading slash.
std::string DocumentOf(const std::string& path) {
    return !path.empty() && path.front() == '/' ? path.substr(1) : path;
}

bool HasCredentials(const ParameterList& parameters) {
    return !GetParam(parameters, "pwd").empty() || !GetParam(parameters, "user").empty() ||
           !GetParam(parameters, "password").empty();
}

// nosniff comes with every answer from the listener. A stored document is the visitor's
// data, not the server's page: shown, never scripted in the server's origin. Generated
// pages and documents never tell an outside address where the visitor came from (a logged-in
// visitor's address holds the account), and nothing made for a login or a code (its links
// carry them) is kept in any cache.
void AddProtectiveHeaders(RequestContext& context, Dispatcher::RouteKind kind) {
    using Kind = Dispatcher::RouteKind;
    // The stylesheet, the pictures and the operator's own files are no generated page.
    if (kind == Kind::Stylesheet || kind == Kind::Picture || kind == Kind::StaticFile) return;
    auto& headers = context.Response.headers;
    if (context.Document == "document")
        headers.emplace_back("Content-Security-Policy", "sandbox");
    headers.emplace_back("Referrer-Policy", "no-referrer");
    if (context.LoggedIn || HasCredentials(context.Request.parameters))
        headers.emplace_back("Cache-Control", "no-store");
}

}  // namespace

bool IsSafeStaticPath(const std::string& root, const std::string& document) {
    // Without a root every file the program can read would be reachable.
    if (root.empty()) return false;
    // Control characters too: no file of ours has them, and the path is logged as it is.
    if (document.find('\\') != std::string::npos ||
        std::any_of(document.begin(), document.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return false;
    std::size_t start = 0;
    while (start <= document.size()) {
        std::size_t end = document.find('/', start);
        if (end == std::string::npos) end = document.size();
        if (document.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

Dispatcher::Dispatcher(ServerLogger& logger, ServerState& state, SettingsStore& settings,
                       const PageRoots& roots, Stylesheet& stylesheet, DatabaseRoutes routes)
    : m_logger(logger),
      m_state(state),
      m_settings(settings),
      m_roots(roots),
      m_stylesheet(stylesheet),
      m_routes(std::move(routes)),
      m_started(std::time(nullptr)),
      m_staticRoot(roots.HttpRoot, roots.DataRoot) {
    // In the order of BuiltinPicture.
    for (const BuiltinPicture picture : {BuiltinPicture::Logo, BuiltinPicture::Document,
                                         BuiltinPicture::Product, BuiltinPicture::Album,
                                         BuiltinPicture::Contact})
        m_pictureFiles.emplace_back(roots.DataRoot + PictureFileName(picture));
}

HttpResponse Dispatcher::HandleRequest(const HttpRequest& request) {
    HttpResponse response;
    RequestContext context{m_state.RequestCounter.fetch_add(1) + 1, request, response};
    const std::int32_t number = context.RequestNumber;
    // Request text is escaped and cut, so no request can write a line of its own.
    m_logger.ServerLog(number, "Kommando: " + LogText(request.method) +
                                   " Dokument:" + LogText(request.path) + "?" +
                                   LogText(MaskQueryPasswords(request.rawQuery)) + " frå " +
                                   LogText(request.clientAddress));
    m_logger.ServerLog(number, "URI: " + LogText(request.rawPath));
    m_logger.ServerLog(number, "PARAMETERE:\r\n" + ParameterLogText(request.parameters));

    context.Pwd = GetParam(request.parameters, "pwd");
    context.Password = GetParam(request.parameters, "password");
    context.User = GetParam(request.parameters, "user");
    context.Document = DocumentOf(request.path);

    const std::string& address = request.clientAddress;
    const auto noteWrongGuess = [&] {
        if (context.WrongGuess) m_state.Guesses.RecordWrongTry(address);
    };

    try {
        const RouteKind kind = Route(context);
        if (response.Produced()) AddProtectiveHeaders(context, kind);
    } catch (const std::exception& error) {
        noteWrongGuess();
        m_logger.ServerLog(number, "FEIL: " + LogText(error.what()));
        return InternalError(error.what());
    }
    noteWrongGuess();
    return response;
}

RequestPlan Dispatcher::Plan(const HttpRequest& request) {
    RequestPlan plan;
    plan.database = KindOf(DocumentOf(request.path), request.parameters) == RouteKind::Database;
    if (!HasCredentials(request.parameters)) return plan;
    const std::string& address = request.clientAddress;
    const auto announce = [&] {
        m_logger.ServerLog(m_state.RequestCounter.load(),
                           "FEIL: " + LogText(address) +
                               " har prøvd feil innlogging eller kode 10 gonger på eitt "
                               "minutt; vidare forsøk blir spreidde ut, med dobbelt så lang "
                               "venting for kvart");
    };
    const GuessThrottle::Decision decision = m_state.Guesses.Admit(address, announce);
    if (decision.verdict == GuessThrottle::Verdict::Free) return plan;
    plan.reportKind = "bremsa forsøk frå " + LogText(address);
    if (decision.verdict == GuessThrottle::Verdict::Refused) {
        plan.refused = true;
        plan.report = "for mange forsøk ventar alt frå " + LogText(address) + ", svarar 503";
    } else {
        plan.delay = decision.wait;
        plan.report = "forsøk frå " + LogText(address) + " ventar " +
                      std::to_string(decision.wait.count()) + " ms";
    }
    return plan;
}

Dispatcher::RouteKind Dispatcher::KindOf(const std::string& document,
                                         const ParameterList& parameters) const {
    if (document.empty()) return RouteKind::StartPage;
    if (document == "tavlesrv.css") return RouteKind::Stylesheet;
    if (PictureForRoute(document)) return RouteKind::Picture;
    if (document == "documentlist" && GetParam(parameters, "days").empty() &&
        GetParam(parameters, "text").empty())
        return RouteKind::SearchForm;
    if (DatabaseRoute(document) != nullptr) return RouteKind::Database;
    return RouteKind::StaticFile;
}

const std::function<void(RequestContext&)>* Dispatcher::DatabaseRoute(
    const std::string& document) const {
    if (document == "documentlist") return &m_routes.documentList;
    if (document == "document") return &m_routes.document;
    if (document == "album") return &m_routes.album;
    if (document == "productlist") return &m_routes.productList;
    if (document == "contactlist") return &m_routes.contactList;
    return nullptr;
}

Dispatcher::RouteKind Dispatcher::Route(RequestContext& context) {
    const std::string& document = context.Document;
    const RouteKind kind = KindOf(document, context.Request.parameters);
    switch (kind) {
    case RouteKind::StartPage:
        SendFile(context, m_logger, BuildStartPage(m_roots, m_settings));
        break;
    case RouteKind::Stylesheet:
        m_logger.ServerLog(context.RequestNumber, "Lagar CSS-fila tavlesrv.css");
        SendFile(context, m_logger, SendableFile{m_stylesheet.StylesheetPath(), {}, {}});
        context.Response.allowNotModified = true;
        break;
    case RouteKind::Picture:
        SendPicture(context, document);
        break;
    case RouteKind::SearchForm:
        SendFile(context, m_logger, BuildSearchForm(m_roots));
        break;
    case RouteKind::Database:
        if (const auto* route = DatabaseRoute(document); *route) (*route)(context);
        break;
    case RouteKind::StaticFile:
        ServeStaticFile(context);
        break;
    }
    return kind;
}

void Dispatcher::SendPicture(RequestContext& context, const std::string& fileName) {
    const BuiltinPicture which = *PictureForRoute(fileName);
    const std::vector<std::uint8_t>& png = PicturePng(which);
    // Beside the pages rather than in the working folder with the settings and certificate
    // files; written again whenever the file there does not hold the picture, and a failed
    // write throws (500).
    const RewrittenFile& picture = m_pictureFiles.at(static_cast<std::size_t>(which));
    SendFile(context, m_logger,
             picture.Sendable(
                 std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
    // The pictures are built into the program: they change only with a new program.
    context.Response.lastModified = m_started;
    context.Response.allowNotModified = true;
}

void Dispatcher::ServeStaticFile(RequestContext& context) {
    m_logger.ServerLog(context.RequestNumber, "Forespørsel ferdig.");
    if (!m_state.ServeFiles.load()) return;
    const std::string& raw = context.Request.rawPath;
    const bool escapedNul = raw.find("%00") != std::string::npos;  // decoding drops it
    const auto refuse = [&](const char* why) {
        m_logger.ServerLog(context.RequestNumber, std::string(why) + LogText(context.Document));
    };
    constexpr const char* kInvalid = "FEIL: ugyldig filsti avvist: ";
    constexpr const char* kPrivate = "FEIL: fila høyrer til tenaren og blir ikkje send ut: ";
    if (escapedNul || !IsSafeStaticPath(m_roots.HttpRoot, context.Document))
        return refuse(kInvalid);
    const std::string path = m_roots.HttpRoot + context.Document;
    // However the folders overlap, the settings, the certificate, the log and what the
    // server writes for its visitors are never static files.
    const auto privateFiles = [this] {
        std::vector<std::string> files =
            m_privateFiles ? m_privateFiles() : std::vector<std::string>{};
        files.push_back(m_settings.SettingsFile());
        return files;
    };
    StaticRoot::Result opened = m_staticRoot.Open(context.Document, privateFiles);
    switch (opened.outcome) {
    case StaticRoot::Outcome::Private:
        return refuse(kPrivate);
    case StaticRoot::Outcome::LinkRefused:
        // Not opened; the name only tells the operator which of the two lines fits.
        return refuse(IsPrivateFile(path, {privateFiles(), m_roots.DataRoot, {}}) ? kPrivate
                                                                                 : kInvalid);
    case StaticRoot::Outcome::Failed:
        return SendFile(context, m_logger, SendableFile{.path = path, .openError = opened.error});
    case StaticRoot::Outcome::Opened:
        return SendFile(context, m_logger,
                        SendableFile{.path = path,
                                     .opened = std::move(opened.file),
                                     .status = opened.status});
    }
}

}  // namespace tavlesrv
