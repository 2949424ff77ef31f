#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/TextFile.h"
#include "server/SendableFile.h"

namespace tavlesrv {

// A file a request needed that could not be written: the request ends with 500 and this
// text (the path and the system's reason), never with an older file of that name.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const std::string& path, int code);
};

// One page written under a private temporary name beside its fixed name and published by
// rename, so concurrent requests for the same page never mix contents nor wait for each
// other. Lines end in CR LF; the text is written as given (UTF-8, lone CRs unchanged).
// The file is mode 0600: only the server reads it.
class PageFile {
public:
    enum class Retention {
        Keep,            // stays under its fixed name
        RemoveOnceSent,  // carries secrets: removed when its response has been sent
    };

    // Creates the temporary file path + ".tmp-XXXXXX". A failure is reported with the fixed
    // path to onFailure; the writes then do nothing and Publish throws.
    explicit PageFile(std::string path, TextFileFailureHandler onFailure = LogTextFileFailure);
    // Removes the temporary file when it was never published.
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    bool Ok() const { return m_fd.valid() && m_error == 0; }
    const std::string& Path() const { return m_path; }

    // Writes text followed by CR LF.
    void WriteLine(std::string_view text);
    // Writes bytes exactly as given (stored documents).
    void Write(std::string_view bytes);

    // Flushes and renames the temporary file over the fixed path. Gives the fixed path and
    // the still-open descriptor at the start of the file, so this request sends exactly what
    // it wrote even when another one publishes a newer page meanwhile. Any failure (create,
    // write, flush, rename) throws FileWriteError and leaves the fixed path as it was.
    SendableFile Publish(Retention retention = Retention::Keep);

private:
    bool Flush();
    // Puts the temporary file in place of the fixed name; false with errno on failure.
    bool Replace();
    void Fail(int code);
    void Discard();

    std::string m_path;
    std::string m_temporary;
    UniqueFd m_fd;
    std::string m_buffer;
    int m_error = 0;  // the first failure's errno
    bool m_published = false;
};

}  // namespace tavlesrv
