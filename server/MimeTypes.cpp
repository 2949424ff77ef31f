/*
 * Maps file names to content types by looking up the lower-cased extension in two sorted tables:
 * the host registry parsed from mime.types text, and a built-in list consulted when the registry
 * has no entry. Parse splits the text into lines, drops comments, takes each line's first token as
 * the type and every later token as an extension, then sorts and removes duplicates so Find can
 * binary-search without allocating. System loads the host file once; when it is missing or
 * unreadable, only the built-in list gives types.
 */
#include "MimeTypes.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace tavlesrv {

namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

struct BuiltinType {
    std::string_view extension;
    std::string_view type;
};

// Kept sorted by extension for a binary search (checked below at compile time).
constexpr std::array kBuiltinTypes = {
    BuiltinType{"7z", "application/x-7z-compressed"},
    BuiltinType{"avi", "video/x-msvideo"},
    BuiltinType{"bmp", "image/bmp"},
    BuiltinType{"css", "text/css"},
    BuiltinType{"csv", "text/csv"},
    BuiltinType{"doc", "application/msword"},
    BuiltinType{"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    BuiltinType{"eml", "message/rfc822"},
    BuiltinType{"gif", "image/gif"},
    BuiltinType{"gz", "application/gzip"},
    BuiltinType{"heic", "image/heic"},
    BuiltinType{"heif", "image/heif"},
    BuiltinType{"htm", "text/html"},
    BuiltinType{"html", "text/html"},
    BuiltinType{"ico", "image/x-icon"},
    BuiltinType{"jpeg", "image/jpeg"},
    BuiltinType{"jpg", "image/jpeg"},
    BuiltinType{"js", "text/javascript"},
    BuiltinType{"json", "application/json"},
    BuiltinType{"m4a", "audio/mp4"},
    BuiltinType{"mov", "video/quicktime"},
    BuiltinType{"mp3", "audio/mpeg"},
    BuiltinType{"mp4", "video/mp4"},
    BuiltinType{"msg", "application/vnd.ms-outlook"},
    BuiltinType{"odp", "application/vnd.oasis.opendocument.presentation"},
    BuiltinType{"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    BuiltinType{"odt", "application/vnd.oasis.opendocument.text"},
    BuiltinType{"ogg", "audio/ogg"},
    BuiltinType{"pdf", "application/pdf"},
    BuiltinType{"png", "image/x-png"},
    BuiltinType{"ppt", "application/vnd.ms-powerpoint"},
    BuiltinType{"pptx",
                "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    BuiltinType{"rtf", "application/rtf"},
    BuiltinType{"svg", "image/svg+xml"},
    BuiltinType{"tif", "image/tiff"},
    BuiltinType{"tiff", "image/tiff"},
    BuiltinType{"txt", "text/plain"},
    BuiltinType{"wav", "audio/wav"},
    BuiltinType{"webm", "video/webm"},
    BuiltinType{"webp", "image/webp"},
    BuiltinType{"xls", "application/vnd.ms-excel"},
    BuiltinType{"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    BuiltinType{"xml", "application/xml"},
    BuiltinType{"zip", "application/zip"},
};

// Fails the build when an entry is added out of order, since lower_bound on an unsorted table
// could miss an extension that is present.
static_assert(std::is_sorted(kBuiltinTypes.begin(), kBuiltinTypes.end(),
                             [](const BuiltinType& a, const BuiltinType& b) {
                                 return a.extension < b.extension;
                             }));

std::string_view FindBuiltin(std::string_view extension) {
    const auto it = std::lower_bound(
        kBuiltinTypes.begin(), kBuiltinTypes.end(), extension,
        [](const BuiltinType& entry, std::string_view key) { return entry.extension < key; });
    // lower_bound gives the first entry not below the key, so an exact match is still needed; e.g.
    // "jp" lands on "jpeg" and gives an empty result.
    if (it != kBuiltinTypes.end() && it->extension == extension) return it->type;
    return {};
}

constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// No '\n' here: Parse has already split the lines on it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

MimeTypes MimeTypes::Parse(std::string_view text) {
    MimeTypes registry;
    auto& entries = registry.m_entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline ends at the text's end; pos then passes the size and ends
        // the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Everything from '#' on is dropped, also in mid-line; with no '#' find gives npos and the
        // whole line stays.
        line = line.substr(0, line.find('#'));

        std::string_view type;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i])) ++i;
            const std::size_t start = i;
            while (i < line.size() && !IsBlank(line[i])) ++i;
            std::string_view token = line.substr(start, i - start);
            // Only blanks were left, so the line is done.
            if (token.empty()) break;
            if (type.empty()) {
                type = token;
                // The first token is the type; a line with a type and no extensions adds nothing.
                continue;
            }
            // A leading "." is dropped; a lone "." leaves nothing and is skipped.
            if (token.front() == '.') token.remove_prefix(1);
            if (token.empty()) continue;
            std::string extension(token);
            // Stored lower case because Find compares bytes exactly and ContentTypeFor lower-cases
            // before looking up.
            std::transform(extension.begin(), extension.end(), extension.begin(), ToLowerAscii);
            entries.emplace_back(std::move(extension), std::string(type));
        }
    }
    // Stable, so the first line naming an extension wins once duplicates are dropped.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // unique keeps the first of each run of equal extensions; after the stable sort that is the
    // earliest line, e.g. "text/a foo" before "text/b foo" keeps text/a.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  entries.end());
    // The registry keeps this vector for its lifetime, so the unused capacity is released.
    entries.shrink_to_fit();
    return registry;
}

MimeTypes MimeTypes::FromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // An unopenable file gives an empty registry rather than an error, so lookups fall through to
    // the built-in list.
    if (!file) return {};
    std::ostringstream content;
    content << file.rdbuf();
    return Parse(content.str());
}

const MimeTypes& MimeTypes::System() {
    // A function-local static, initialised on the first call only, even when several threads make
    // that call together.
    static const MimeTypes registry = FromFile("/etc/mime.types");
    return registry;
}

std::string_view MimeTypes::Find(std::string_view extension) const {
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), extension,
                                     [](const auto& entry, std::string_view key) {
                                         return std::string_view(entry.first) < key;
                                     });
    // Find does not lower-case or strip a ".", so callers pass the extension in stored form.
    if (it != m_entries.end() && it->first == extension) return it->second;
    return {};
}

std::string ContentTypeFor(std::string_view fileName, const MimeTypes& registry) {
    // The directory part is dropped first, so a dot in a folder name is never taken for an
    // extension; e.g. "docs.v2/readme" gives "readme", which has no dot.
    const std::size_t slash = fileName.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A trailing dot, as in "file.", counts as no extension.
    if (dot == std::string_view::npos || dot + 1 == name.size()) return std::string(kOctetStream);

    // Extensions are short, so this copy stays in the string's own buffer.
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), ToLowerAscii);

    std::string_view type = registry.Find(extension);
    // The registry is asked first, so a host entry overrides the built-in type of the same
    // extension.
    if (type.empty()) type = FindBuiltin(extension);
    if (type.empty()) type = kOctetStream;
    return std::string(type);
}

}  // namespace tavlesrv
