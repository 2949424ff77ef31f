// A request as a stranger sends it: the head and body through Beast's parser as the listener
// reads them, then the head check, target split, path decoding, form and query fields, the
// charset parameter, the parameter log lines and the masked query.
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "server/LogText.h"
#include "server/RequestHead.h"
#include "server/RequestParameters.h"
#include "settings/IniDocument.h"
#include "tests/fuzz/FuzzCheck.h"

namespace http = boost::beast::http;
using namespace tavlesrv;
using tavlesrv::fuzz::IsValidUtf8;

namespace {

bool IsPasswordName(std::string_view name) {
    return EqualsIgnoreCase(name, "password") || EqualsIgnoreCase(name, "pwd");
}

void CheckParameters(const ParameterList& list) {
    for (const Parameter& parameter : list) {
        FUZZ_CHECK(IsValidUtf8(parameter.name) && IsValidUtf8(parameter.value));
        FUZZ_CHECK(parameter.name.find('\0') == std::string::npos);
        FUZZ_CHECK(parameter.value.find('\0') == std::string::npos);
    }
}

// Every line ends in CR LF and holds no other control character; no password shows.
void CheckLogText(const ParameterList& list) {
    const std::string text = ParameterLogText(list);
    FUZZ_CHECK(IsValidUtf8(text));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
            ++i;
            continue;
        }
        FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    }
    FUZZ_CHECK(text.empty() || text.ends_with("\r\n"));
    // One line per parameter in order, until the note that counts the rest.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Parameter& parameter = list[i];
        if (pos >= text.size()) break;
        const std::size_t end = text.find("\r\n", pos);
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 2;
        // The note is the last line; a parameter may well be named like it.
        if (pos == text.size() &&
            line == "... (kutta, " + std::to_string(list.size() - i) + " parametrar til)")
            break;
        // A bare piece is logged as sent: its name alone.
        if (parameter.bare) {
            FUZZ_CHECK(parameter.value.empty() && line == LogText(parameter.name));
            continue;
        }
        const std::string head = LogText(parameter.name) + "=";
        FUZZ_CHECK(line.starts_with(head));
        if (IsPasswordName(parameter.name) && !parameter.value.empty())
            FUZZ_CHECK(line.substr(head.size()) == "***");
    }
    FUZZ_CHECK(pos == text.size());
}

// The masked query has the same fields, password values replaced and nothing else changed.
void CheckMaskedQuery(std::string_view rawQuery) {
    const std::string masked = MaskQueryPasswords(rawQuery);
    ParameterList before;
    ParameterList after;
    AppendParameters(before, rawQuery, ParameterCharset::Utf8);
    AppendParameters(after, masked, ParameterCharset::Utf8);
    FUZZ_CHECK(before.size() == after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        FUZZ_CHECK(before[i].name == after[i].name);
        // A value that decodes to nothing ("%00") may be masked too; that hides nothing.
        if (IsPasswordName(before[i].name))
            FUZZ_CHECK(after[i].value == "***" || (before[i].value.empty() && after[i].value.empty()));
        else
            FUZZ_CHECK(before[i].value == after[i].value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The field code on its own, whatever the message parser would make of the bytes.
    for (const ParameterCharset charset : {ParameterCharset::Utf8, ParameterCharset::Windows1252}) {
        ParameterList list;
        AppendParameters(list, input, charset);
        CheckParameters(list);
        CheckLogText(list);
    }
    CheckMaskedQuery(input);
    const std::string path = DecodePath(input);
    FUZZ_CHECK(IsValidUtf8(path) && path.find('\0') == std::string::npos);
    (void)CharsetOf(input);

    // The whole message, with the listener's kind of limits.
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    parser.header_limit(8192);
    parser.body_limit(65536);
    boost::beast::error_code error;
    const std::size_t used = parser.put(boost::asio::buffer(input.data(), input.size()), error);
    (void)used;
    if (!parser.is_header_done()) return 0;
    if (CheckRequestHead(parser.get().base(), "127.0.0.1")) return 0;
    if (!parser.is_done()) parser.put_eof(error);
    if (error || !parser.is_done()) return 0;

    const auto made = MakeHttpRequest(parser.get(), {"127.0.0.1", 8080}, 4096);
    if (const auto* request = std::get_if<HttpRequest>(&made)) {
        FUZZ_CHECK(request->rawPath.find('?') == std::string::npos);
        FUZZ_CHECK(IsValidUtf8(request->path));
        FUZZ_CHECK(request->path.find('\0') == std::string::npos);
        CheckParameters(request->parameters);
        CheckLogText(request->parameters);
        CheckMaskedQuery(request->rawQuery);
        for (const Parameter& parameter : request->parameters)
            FUZZ_CHECK(parameter.name.size() <= 4096 && parameter.value.size() <= 4096);
    } else {
        const auto& refusal = std::get<RequestRefusal>(made);
        FUZZ_CHECK(refusal.status == 413 || refusal.status == 414);
    }
    return 0;
}
