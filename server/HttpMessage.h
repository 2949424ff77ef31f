#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/CancelRegistry.h"
#include "server/RequestParameters.h"
#include "server/SendableFile.h"

namespace tavlesrv {

// A request as the listener received it; the dispatcher never sees a socket.
struct HttpRequest {
    std::string method;
    std::string target;    // as sent, query included
    std::string rawPath;   // target up to its "?", not decoded
    std::string rawQuery;  // after the first "?", not decoded
    std::string path;      // rawPath decoded
    std::string contentType;
    std::string body;
    std::string ifModifiedSince;
    std::string range;
    std::string clientAddress;
    std::uint16_t localPort = 0;
    ParameterList parameters;  // form fields, then query fields
    // The listener's registry of database sockets, so its stop can cancel this request's
    // calls; null outside the listener.
    CancelRegistry* databaseCalls = nullptr;
    // This request's group there, cancelled alone when its deadline passes; 0: none.
    std::uint64_t databaseGroup = 0;
};

// Every answer says so: a browser takes the declared type and never guesses a script or a
// page from the bytes.
inline constexpr std::pair<const char*, const char*> kNoSniff{"X-Content-Type-Options",
                                                         "nosniff"};

// What a route produced. Nothing produced (no body, no file) is answered by the listener
// with 404 and its short HTML body.
struct HttpResponse {
    unsigned status = 200;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    // A file body: the sender opened it; the listener streams it (or a requested range).
    UniqueFd file;
    std::uint64_t fileSize = 0;
    std::time_t lastModified = 0;   // 0: no Last-Modified header
    bool allowNotModified = false;  // answer If-Modified-Since with 304
    // Called after the file body went out (true) or failed (false, with the error's text).
    std::function<void(bool sent, const std::string& error)> afterSend;
    // A file that must not outlive its sending (credentials, a document fetched with a
    // code): removed when this response goes, after the listener is done with it.
    FileRemoval removal;

    bool Produced() const { return body.has_value() || file.valid(); }
};

// The answer to an error that escaped a route: 500 with the error's text (plain text, so
// the text can never become markup).
inline HttpResponse InternalError(std::string text) {
    HttpResponse response;
    response.status = 500;
    response.contentType = "text/plain; charset=utf-8";
    response.body = std::move(text);
    return response;
}

// The listener's short answer for requests that produced nothing, and for refusals.
inline std::string ShortHtml(unsigned status, std::string_view reason) {
    return "<HTML><BODY><B>" + std::to_string(status) + " " + std::string(reason) +
           "</B></BODY></HTML>";
}

// The answer to a request that must not be served now: 503 with the listener's short body.
inline HttpResponse ServiceUnavailable() {
    HttpResponse response;
    response.status = 503;
    response.contentType = "text/html";
    response.body = ShortHtml(503, "Service Unavailable");
    return response;
}

// One request's record, on the connection thread's stack.
struct RequestContext {
    RequestContext(std::int32_t number, const HttpRequest& request, HttpResponse& response)
        : RequestNumber(number), Request(request), Response(response) {}

    std::int32_t RequestNumber = 0;
    const HttpRequest& Request;
    HttpResponse& Response;
    std::string Document;
    std::string Pwd;
    std::string Password;
    std::string User;
    std::string Days;
    bool LoggedIn = false;    // the request named the database account's own user and password
    bool WrongGuess = false;  // a login or document code was given and did not match
};

}  // namespace tavlesrv
