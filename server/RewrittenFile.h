#pragma once

#include <string>
#include <string_view>

#include "server/SendableFile.h"

namespace tavlesrv {

// A file the server writes with the same bytes for every request (a built-in picture).
// When the name already holds a plain file with exactly those bytes, that file is sent;
// otherwise (missing, edited, a link, anything else) it is written again as a page file, and
// a write that fails then fails the request, as for any page.
class RewrittenFile {
public:
    explicit RewrittenFile(std::string path) : m_path(std::move(path)) {}

    // Throws FileWriteError when the file had to be written and could not be.
    SendableFile Sendable(std::string_view bytes) const;

private:
    const std::string m_path;
};

}  // namespace tavlesrv
