#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlesrv {

// Text for a page, as element content or a quoted attribute value: "&", "<", ">", "\"" and
// "'" become "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;"; nothing else changes.
std::string HtmlEscape(std::string_view text);

// A value from the database for an href or src attribute, escaped; nothing when it is not a
// relative address or an http/https address (javascript:, data:, a control character ...).
std::optional<std::string> LinkTarget(std::string_view address);

}  // namespace tavlesrv
