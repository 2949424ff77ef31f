#include "base/DesktopShell.h"

#include <filesystem>
#include <vector>

#include "base/LogHook.h"

namespace tavlesrv {

void DesktopShell::ShellOpen(const std::string& file, const std::string& parameters,
                             const std::string& folder) const {
    // xdg-open takes exactly one argument, the file; parameters meant for the opening
    // application cannot be passed on and are ignored.
    (void)parameters;
    std::error_code error;
    const std::string workingFolder =
        !folder.empty() && std::filesystem::is_directory(folder, error) ? folder : std::string();

    const std::vector<std::string> argv = {"xdg-open", file};
    if (m_options.launcher) {
        m_options.launcher(argv, workingFolder);
    } else if (!ProgramInPath(argv[0])) {
        // Without a desktop there may be nothing to open files with; the operator should know.
        const std::string line = "FEIL: kan ikke åpne " + file + " (xdg-open finnes ikke)";
        LogTo(m_options.log, line);
    } else {
        LaunchDetached(argv, workingFolder);
    }
}

void DesktopShell::OpenURL(const std::string& address) const {
    const bool hasScheme = address.find("://") != std::string::npos;
    const bool isNetworkPath = address.rfind("\\\\", 0) == 0;
    ShellOpen(hasScheme || isNetworkPath ? address : "http://" + address, "", "");
}

}  // namespace tavlesrv
