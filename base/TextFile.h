#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "base/UniqueFile.h"

namespace tavlesrv {

enum class TextEncoding { Windows1252, Utf8 };

// A caller-owned text file bound to one path; lines end in CR LF. Closes itself when it
// goes out of scope (without the close message).
class TextFile {
public:
    explicit TextFile(TextEncoding encoding = TextEncoding::Windows1252) : m_encoding(encoding) {}

    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }
    TextEncoding Encoding() const { return m_encoding; }

private:
    friend int OpenTextRead(TextFile&, const std::string&);
    friend int CreateTextFile(TextFile&, const std::string&);
    friend int WriteTextLine(TextFile&, std::string_view);
    friend int ReadTextLine(TextFile&, std::string&, bool&);
    friend int CloseTextFile(TextFile&);

    UniqueFile m_file;
    std::string m_path;
    TextEncoding m_encoding;
};

// Each returns 0 or the system error code. Open, create and close failures also go to the
// failure handler with their fixed message.
int OpenTextRead(TextFile& file, const std::string& path);
int CreateTextFile(TextFile& file, const std::string& path);
int WriteTextLine(TextFile& file, std::string_view text);
// Reads the next line (CR LF, LF or CR ends it); atEnd is set when nothing was left.
int ReadTextLine(TextFile& file, std::string& line, bool& atEnd);
int CloseTextFile(TextFile& file);

// Where the failure messages go (caption "FEIL"). The default writes them to the log as a
// "FEIL: " line, so a worker thread never waits on a window; the window may install a
// handler that also shows them, from its own thread.
using TextFileFailureHandler = std::function<void(const std::string& message)>;
void SetTextFileFailureHandler(TextFileFailureHandler handler);
// Sends one failure message the way the routines above do (for writers with their own files).
void ReportTextFileFailure(const std::string& message);

}  // namespace tavlesrv
