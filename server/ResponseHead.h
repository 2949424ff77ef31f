#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlesrv {

// An answer's head as it goes out: the status line, then the fields in the order they were
// last set (a field set again replaces the earlier one, names compared without case), as
// Beast's own header would write them, without an allocation per field.
class ResponseHead {
public:
    ResponseHead(int status, unsigned version) : m_status(status), m_version(version) {}

    int Status() const { return m_status; }
    void SetStatus(int status) { m_status = status; }

    void Set(std::string_view name, std::string_view value);
    void Erase(std::string_view name);
    // The Connection field as the version needs it: "close" for an HTTP/1.1 answer that ends
    // the connection, "keep-alive" for an HTTP/1.0 one that keeps it; nothing otherwise.
    void SetKeepAlive(bool keepAlive);
    void SetContentLength(std::uint64_t length);

    // "HTTP/1.1 200 OK\r\n" + "Name: value\r\n"... + "\r\n".
    std::string Text() const;

private:
    struct Field {
        std::uint32_t name;  // where the name and then the value begin in m_text
        std::uint32_t nameLength;
        std::uint32_t valueLength;
    };

    int m_status;
    unsigned m_version;
    std::vector<Field> m_fields;
    std::string m_text;  // names and values one after another; replaced ones stay unused
};

}  // namespace tavlesrv
