#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/UniqueFile.h"

namespace tavlesrv {

enum class TextEncoding { Windows1252, Utf8 };

// Where a file's failure messages go (caption "FEIL"). The owner of the file chooses; the
// default, LogTextFileFailure, writes them to the log as a "FEIL: " line, so a worker thread
// never waits on a window.
using TextFileFailureHandler = std::function<void(const std::string& message)>;
void LogTextFileFailure(const std::string& message);

// A caller-owned text file bound to one path; lines end in CR LF. Closes itself when it
// goes out of scope (without the close message).
class TextFile {
public:
    explicit TextFile(TextEncoding encoding = TextEncoding::Windows1252,
                      TextFileFailureHandler onFailure = LogTextFileFailure)
        : m_encoding(encoding), m_onFailure(std::move(onFailure)) {}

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
    TextFileFailureHandler m_onFailure;

    void ReportFailure(const std::string& message) const {
        if (m_onFailure)
            m_onFailure(message);
        else
            LogTextFileFailure(message);
    }
};

// Each returns 0 or the system error code. Open, create and close failures also go to the
// file's failure handler with their fixed message.
int OpenTextRead(TextFile& file, const std::string& path);
int CreateTextFile(TextFile& file, const std::string& path);
int WriteTextLine(TextFile& file, std::string_view text);
// Reads the next line (CR LF, LF or CR ends it); atEnd is set when nothing was left.
int ReadTextLine(TextFile& file, std::string& line, bool& atEnd);
int CloseTextFile(TextFile& file);

}  // namespace tavlesrv
