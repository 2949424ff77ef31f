#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "base/TextFile.h"
#include "settings/FolderRegistry.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// The two root folders, read once at start. A file name is appended to them directly, without
// a separator, so a working configuration stores them with a trailing "/".
struct PageRoots {
    std::string DataRoot;  // generated pages and document files
    std::string HttpRoot;  // static files
};

// Reads the roots from the store's current section, as stored.
PageRoots ReadPageRoots(const SettingsStore& store);

// The roots a running server writes to: an empty data root, or one that is not a folder at
// start, becomes the package's "tmp" folder (where the stylesheet goes then too), so nothing
// a request writes lands in the working folder beside the settings and certificate files.
PageRoots ResolvePageRoots(PageRoots roots, FolderRegistry& folders);

// The head of every page, up to and including "<body>"; the title is HTML-escaped.
std::string PageHead(std::string_view title);

// The last line of every page.
inline constexpr std::string_view PageFoot = "</body>\r</html>\r";

// The one stylesheet "tavlesrv.css", written by the server at the first request of a run and
// sent from disk afterwards.
class Stylesheet {
public:
    // Chooses the folder: the data root when it exists now, else the "tmp" folder. A failed
    // write is reported to onFailure.
    Stylesheet(const PageRoots& roots, FolderRegistry& folders,
               TextFileFailureHandler onFailure = LogTextFileFailure);

    const std::string& StylesheetFolder() const { return m_folder; }
    const std::string& StylesheetFile() const { return m_file; }
    bool Written() const { return m_written.load(); }

    // Writes the file when it has not been written in this run; gives StylesheetFile.
    // A failed write throws FileWriteError and is tried again by the next request.
    std::string StylesheetPath();
    void WriteStylesheet();

private:
    std::string m_folder;
    std::string m_file;
    TextFileFailureHandler m_onFailure;
    std::atomic<bool> m_written{false};
};

}  // namespace tavlesrv
