/*
 * Builds an HTTP response head in a single string buffer. Set appends a name and its value back to
 * back to m_text and records their offset and lengths in m_fields. Erase drops the records of a
 * name, compared without case, and Text writes the status line and then the remaining fields in
 * record order. Erased text stays in m_text, so recorded offsets never move.
 */
#include "server/ResponseHead.h"

#include <algorithm>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <ostream>

#include "base/StringUtils.h"

namespace tavlesrv {

void ResponseHead::Set(std::string_view name, std::string_view value) {
    Erase(name);
    if (m_fields.empty()) {
        // Reserving when no field is recorded sizes both buffers once for a typical head, which
        // avoids regrowing for each early field.
        m_fields.reserve(12);
        m_text.reserve(256);
    }
    m_fields.push_back({static_cast<std::uint32_t>(m_text.size()),
                        static_cast<std::uint32_t>(name.size()),
                        static_cast<std::uint32_t>(value.size())});
    m_text += name;
    m_text += value;
}

void ResponseHead::Erase(std::string_view name) {
    std::erase_if(m_fields, [&](const Field& field) {
        return EqualsIgnoreCase(std::string_view(m_text).substr(field.name, field.nameLength),
                                name);
    });
}

void ResponseHead::SetKeepAlive(bool keepAlive) {
    if (m_version >= 11 && !keepAlive)
        Set("Connection", "close");
    else if (m_version < 11 && keepAlive)
        Set("Connection", "keep-alive");
    else
        Erase("Connection");
}

void ResponseHead::SetContentLength(std::uint64_t length) {
    char digits[24];
    // Twenty-four chars hold any 64-bit value, whose largest has twenty digits, so to_chars always
    // has room; 1048576 gives the seven chars "1048576".
    const auto end = std::to_chars(digits, digits + sizeof digits, length).ptr;
    Set("Content-Length", std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

std::string ResponseHead::Text() const {
    const auto reason =
        boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(m_status));
    std::string text;
    // The 32 covers "HTTP/x.y", the status digits, spaces and line ends; the 4 per field covers ":
    // " and "\r\n".
    text.reserve(32 + reason.size() + m_text.size() + 4 * m_fields.size());
    text += "HTTP/";
    // m_version holds major times ten plus minor, split here by / and %, so 11 gives "1.1" and 10
    // gives "1.0".
    text += static_cast<char>('0' + m_version / 10);
    text += '.';
    text += static_cast<char>('0' + m_version % 10);
    text += ' ';
    char digits[12];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, m_status).ptr);
    text += ' ';
    text.append(reason.data(), reason.size());
    text += "\r\n";
    for (const Field& field : m_fields) {
        text.append(m_text, field.name, field.nameLength);
        text += ": ";
        text.append(m_text, field.name + field.nameLength, field.valueLength);
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}

}  // namespace tavlesrv
