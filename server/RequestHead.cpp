/*
 * Checks an HTTP request head before its body is read, and turns a whole Beast message into the
 * dispatcher's HttpRequest. CheckRequestHead runs first, on the header alone. MakeHttpRequest then
 * splits the target with SplitTarget and decodes the path and fields with the parameter helpers.
 * It returns either the request or a refusal when a field exceeds the limit.
 */
#include "server/RequestHead.h"

#include "server/RequestParameters.h"
#include "base/StringUtils.h"

namespace tavlesrv {

namespace http = boost::beast::http;

namespace {

// Copies only pointer and length, so the view lives only as long as the message it points into.
std::string_view View(boost::beast::string_view text) { return {text.data(), text.size()}; }

bool IsAbsoluteForm(std::string_view target) {
    return StartsWithIgnoreCase(target, "http://") || StartsWithIgnoreCase(target, "https://");
}

// The longest value of the list, for the size check.
std::size_t LongestField(const ParameterList& list) {
    std::size_t longest = 0;
    // Names are measured as well as values, so a long name is refused like a long value.
    for (const Parameter& parameter : list)
        longest = std::max({longest, parameter.name.size(), parameter.value.size()});
    return longest;
}

}  // namespace

std::optional<RequestRefusal> CheckRequestHead(const http::request_header<>& head,
                                               const std::string& clientAddress) {
    const http::verb verb = head.method();
    // Checked first, so a request with an unsupported method gets 405 whatever else is wrong with
    // it.
    if (verb != http::verb::get && verb != http::verb::head && verb != http::verb::post)
        return RequestRefusal{405, "Method Not Allowed",
                              "metoden " + std::string(head.method_string()) +
                                  " er ikkje støtta"};
    if (const auto coding = head.find(http::field::transfer_encoding); coding != head.end()) {
        // The whole field value is compared, so a list such as "gzip, chunked" is refused with 501
        // too.
        if (!EqualsIgnoreCase(TrimBlanks(View(coding->value())), "chunked"))
            return RequestRefusal{501, "Not Implemented",
                                  "overføringskodinga er ikkje støtta (berre chunked) frå " +
                                      clientAddress};
    }
    // Beast gives the version as ten times major plus minor, so 11 is HTTP/1.1. An HTTP/1.0
    // request may leave Host out.
    if (head.version() >= 11 && head.find(http::field::host) == head.end())
        return RequestRefusal{400, "Bad Request",
                              "førespurnad utan Host frå " + clientAddress};
    const std::string_view target = View(head.target());
    // Targets such as "*" or "index.html" are refused here.
    if (!target.starts_with('/') && !IsAbsoluteForm(target))
        return RequestRefusal{400, "Bad Request", "ugyldig adresse i førespurnaden frå " +
                                                      clientAddress};
    return std::nullopt;
}

TargetParts SplitTarget(std::string_view target) {
    if (IsAbsoluteForm(target)) {
        target.remove_prefix(target.find("://") + 3);
        const auto end = target.find_first_of("/?");
        target.remove_prefix(end == std::string_view::npos ? target.size() : end);
    }
    TargetParts parts;
    const auto question = target.find('?');
    parts.rawPath = std::string(target.substr(0, question));
    // A target ending in "?" gives an empty query, the same as having none.
    if (question != std::string_view::npos) parts.rawQuery = std::string(target.substr(question + 1));
    if (parts.rawPath.empty()) parts.rawPath = "/";
    return parts;
}

std::variant<HttpRequest, RequestRefusal> MakeHttpRequest(
    const http::request<http::string_body>& message, const RequestOrigin& origin,
    std::size_t fieldLimit) {
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    TargetParts parts = SplitTarget(request.target);
    request.rawPath = std::move(parts.rawPath);
    request.rawQuery = std::move(parts.rawQuery);
    request.path = DecodePath(request.rawPath);
    request.contentType = std::string(message[http::field::content_type]);
    request.ifModifiedSince = std::string(message[http::field::if_modified_since]);
    request.range = std::string(message[http::field::range]);
    request.clientAddress = origin.clientAddress;
    request.localPort = origin.localPort;
    request.body = message.body();

    const std::string_view type = request.contentType;
    // Only the media type before any ";" is compared. Form fields are read only for POST, in the
    // charset the Content-Type names.
    if (message.method() == http::verb::post &&
        EqualsIgnoreCase(TrimBlanks(type.substr(0, type.find(';'))),
                         "application/x-www-form-urlencoded")) {
        AppendParameters(request.parameters, request.body, CharsetOf(request.contentType));
        if (LongestField(request.parameters) > fieldLimit)
            return RequestRefusal{413, "Payload Too Large",
                                  "for langt skjemafelt (over " + std::to_string(fieldLimit) +
                                      " bytes) frå " + origin.clientAddress};
    }
    ParameterList query;
    AppendParameters(query, request.rawQuery, ParameterCharset::Utf8);
    // The path is measured after decoding, so "%41" counts as one byte.
    if (LongestField(query) > fieldLimit || request.path.size() > fieldLimit)
        return RequestRefusal{414, "URI Too Long",
                              "for lang adresse (felt over " + std::to_string(fieldLimit) +
                                  " bytes) frå " + origin.clientAddress};
    // Query fields come after form fields, so GetParam gives the form's value when both carry the
    // same name.
    request.parameters.insert(request.parameters.end(), std::make_move_iterator(query.begin()),
                              std::make_move_iterator(query.end()));
    return request;
}

}  // namespace tavlesrv
