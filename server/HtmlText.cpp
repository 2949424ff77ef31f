#include "server/HtmlText.h"

#include <algorithm>

namespace tavlesrv {

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool EqualsLower(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

}  // namespace

std::optional<std::string> LinkTarget(std::string_view address) {
    // Browsers drop tabs and line breaks inside an address and blanks around it, so
    // "java\tscript:" would still run; no address of ours needs any of them.
    if (std::any_of(address.begin(), address.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        }))
        return std::nullopt;
    std::string_view trimmed = address;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    // A scheme is what stands before the first ":" that comes before any "/", "?" or "#".
    const std::size_t end = trimmed.find_first_of(":/?#\\");
    if (end != std::string_view::npos && trimmed[end] == ':') {
        const std::string_view scheme = trimmed.substr(0, end);
        const bool isScheme =
            !scheme.empty() && IsAsciiAlpha(scheme.front()) &&
            std::all_of(scheme.begin(), scheme.end(), [](char c) {
                return IsAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
                       c == '.';
            });
        // Not a scheme ("a b:c", "1:x") is a relative path; "c:" and "mailto:" are schemes.
        if (isScheme && !EqualsLower(scheme, "http") && !EqualsLower(scheme, "https"))
            return std::nullopt;
    }
    return HtmlEscape(address);
}

}  // namespace tavlesrv
