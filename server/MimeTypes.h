#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavlesrv {

// The host's MIME type registry, read from a file in mime.types format: a type followed by
// its extensions, separated by white space, "#" starting a comment.
class MimeTypes {
public:
    MimeTypes() = default;

    // Parses mime.types text. Extensions are stored in lower case without a leading ".";
    // an extension listed twice keeps its first type.
    static MimeTypes Parse(std::string_view text);
    // A missing or unreadable file gives an empty registry.
    static MimeTypes FromFile(const std::string& path);
    // /etc/mime.types, loaded once on first use.
    static const MimeTypes& System();

    // The type of a lower-case extension without its "."; empty when unknown.
    std::string_view Find(std::string_view extension) const;

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

private:
    // Sorted by extension, so a lookup needs no allocation.
    std::vector<std::pair<std::string, std::string>> m_entries;
};

// The content type of a file: its extension (after the last "." of the part after the last
// "/", compared in lower case) looked up first in the registry, then in a built-in list;
// "application/octet-stream" when neither knows it or there is no extension.
std::string ContentTypeFor(std::string_view fileName, const MimeTypes& registry);

}  // namespace tavlesrv
