#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/HttpMessage.h"

namespace tavlesrv {

// A request the listener answers itself, without dispatching it.
struct RequestRefusal {
    unsigned status = 400;
    std::string reason;   // the status line's text, e.g. "Bad Request"
    std::string logText;  // follows "FEIL: " in the log
    bool operator==(const RequestRefusal&) const = default;
};

// Checks of a request head before its body is read: methods other than GET, HEAD and POST
// (405), a transfer coding other than chunked (501: the body's end could not be found),
// HTTP/1.1 without Host (400), a target that is neither a path nor an absolute address (400).
std::optional<RequestRefusal> CheckRequestHead(
    const boost::beast::http::request_header<>& head, const std::string& clientAddress);

// The path and query of a target: an absolute-form target ("http://host:port/a?b") is taken
// by its path, as a proxy-style client means it.
struct TargetParts {
    std::string rawPath;   // "/" at least for an absolute address
    std::string rawQuery;  // after the first "?", not decoded
};
TargetParts SplitTarget(std::string_view target);

// The dispatcher's request from a whole message: target split and decoded, form fields then
// query fields. A query or form value longer than fieldLimit bytes is refused (414 for the
// address, 413 for a form), so no single field can cost megabytes on its way through the
// log and the database.
struct RequestOrigin {
    std::string clientAddress;
    std::uint16_t localPort = 0;
};
std::variant<HttpRequest, RequestRefusal> MakeHttpRequest(
    const boost::beast::http::request<boost::beast::http::string_body>& message,
    const RequestOrigin& origin, std::size_t fieldLimit);

}  // namespace tavlesrv
