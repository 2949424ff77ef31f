/*
 * Opens, creates, writes, reads and closes a caller-owned TextFile through free functions that are
 * its friends, each returning 0 or an errno-style code. Writing converts UTF-8 text to
 * Windows-1252 unless the file is UTF-8 and ends every line with CR LF; reading undoes the
 * conversion and accepts CR LF, LF or a lone CR. Open, create and close failures also pass a
 * message to the file's handler, while write and read failures only return their code.
 */
#include "base/TextFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/LogHook.h"
#include "base/TextCodec.h"

namespace tavlesrv {

namespace {

// A failing stdio call may leave errno at 0, so 0 becomes EIO and a failure never returns as
// success: Fail(0) is EIO, Fail(ENOENT) stays ENOENT.
int Fail(int code) { return code != 0 ? code : EIO; }

}  // namespace

void LogTextFileFailure(const std::string& message) { LogLine("FEIL: " + message); }

int OpenTextRead(TextFile& file, const std::string& path) {
    file.m_file.reset(std::fopen(path.c_str(), "rb"));
    // The path is stored even when the open fails, so Path() names the file that was tried.
    file.m_path = path;
    int code = 0;
    struct stat info {};
    if (!file.m_file) {
        // errno is read at once, before building the message can change it.
        code = Fail(errno);
    } else if (::fstat(::fileno(file.m_file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
        // Linux opens a folder for reading; it is still not a text file.
        file.m_file.reset();
        code = EISDIR;
    } else {
        return 0;
    }
    file.ReportFailure("Feil under åpning av " + path + "  (FEILNR.: " + std::to_string(code) + ")");
    return code;
}

int CreateTextFile(TextFile& file, const std::string& path) {
    file.m_file.reset(std::fopen(path.c_str(), "wb"));
    file.m_path = path;
    if (file.m_file) return 0;
    const int code = Fail(errno);
    file.ReportFailure("Feil under oppretting av ny fil: " + path + "  (" + std::to_string(code) + ")");
    return code;
}

int WriteTextLine(TextFile& file, std::string_view text) {
    // A file never opened or already closed gives EBADF without a handler message.
    if (!file.m_file) return EBADF;
    const std::string bytes =
        file.m_encoding == TextEncoding::Utf8 ? std::string(text) : Utf8ToCp1252(text);
    // A short write of either the text or the CR LF fails the call, though part of the line may
    // already be in the stream.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.m_file.get()) != bytes.size() ||
        std::fwrite("\r\n", 1, 2, file.m_file.get()) != 2)
        return Fail(errno);
    return 0;
}

int ReadTextLine(TextFile& file, std::string& line, bool& atEnd) {
    line.clear();
    atEnd = false;
    if (!file.m_file) return EBADF;
    std::string bytes;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(file.m_file.get())) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            const int next = std::fgetc(file.m_file.get());
            // A lone CR ends the line and the byte after it is pushed back: "a\rb" gives "a" now
            // and "b" on the next call.
            if (next != '\n' && next != EOF) std::ungetc(next, file.m_file.get());
            break;
        }
        bytes += static_cast<char>(c);
    }
    if (std::ferror(file.m_file.get())) return Fail(errno);
    // atEnd is set only when no byte at all was read, so an empty line "\n" returns "" with atEnd
    // false, and a last line without an ending is returned first, with atEnd set on the following
    // call.
    atEnd = !any;
    line = file.m_encoding == TextEncoding::Utf8 ? bytes : Cp1252ToUtf8(bytes);
    return 0;
}

int CloseTextFile(TextFile& file) {
    if (!file.m_file) return 0;
    // release() hands the stream to fclose, so the deleter cannot close it a second time and the
    // file counts as closed even when fclose fails.
    const int result = std::fclose(file.m_file.release());
    if (result == 0) return 0;
    const int code = Fail(errno);
    file.ReportFailure("Feil under lukking av fil");
    return code;
}

}  // namespace tavlesrv
