#pragma once

#include <string>
#include <string_view>

#include "base/TextFile.h"
#include "server/SendableFile.h"

namespace tavlesrv {

// One page written under a private temporary name beside its fixed name and published by
// rename, so concurrent requests for the same page never mix contents nor wait for each
// other. Lines end in CR LF; the text is written as given (UTF-8, lone CRs unchanged).
class PageFile {
public:
    // Creates the temporary file path + ".tmp-XXXXXX". A failure is reported with the fixed
    // path to onFailure; the writes then do nothing.
    explicit PageFile(std::string path, TextFileFailureHandler onFailure = LogTextFileFailure);
    // Removes the temporary file when it was never published.
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    bool Ok() const { return m_fd.valid() && !m_failed; }
    const std::string& Path() const { return m_path; }

    // Writes text followed by CR LF.
    void WriteLine(std::string_view text);
    // Writes bytes exactly as given (stored documents).
    void Write(std::string_view bytes);

    // Flushes and renames the temporary file over the fixed path. Gives the fixed path and
    // the still-open descriptor at the start of the file, so this request sends exactly what
    // it wrote even when another one publishes a newer page meanwhile. On failure gives the
    // path alone: the sender then opens whatever file is there.
    SendableFile Publish();

private:
    bool Flush();
    void Discard();

    std::string m_path;
    std::string m_temporary;
    UniqueFd m_fd;
    std::string m_buffer;
    bool m_failed = false;
    bool m_published = false;
};

}  // namespace tavlesrv
