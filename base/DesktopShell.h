#pragma once

#include <string>
#include <utility>

#include "base/LogSink.h"
#include "base/ProcessLauncher.h"

namespace tavlesrv {

// Opens files and addresses with the desktop's default applications (xdg-open).
class DesktopShell {
public:
    struct Options {
        // Empty: LaunchDetached, after checking that xdg-open exists.
        ProcessLauncher launcher;
        // Where a missing xdg-open is reported; empty: the process log.
        LogSink log;
    };

    DesktopShell() = default;
    explicit DesktopShell(Options options) : m_options(std::move(options)) {}

    // Opens the file; the working folder is used when it exists. Failures are logged only.
    void ShellOpen(const std::string& file, const std::string& parameters,
                   const std::string& folder) const;
    // Opens an address in the browser; a bare host name gets "http://".
    void OpenURL(const std::string& address) const;

private:
    Options m_options;
};

}  // namespace tavlesrv
