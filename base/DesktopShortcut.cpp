/*
 * Builds the text of a freedesktop launcher for the program and writes it once into a desktop
 * folder. DesktopEntryText takes the entry's name from the program path's last part and quotes the
 * Exec path through QuoteExec. CreateDesktopShortcut writes that text under "<program>.desktop"
 * and then marks the file executable.
 */
#include "base/DesktopShortcut.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace tavlesrv {

namespace {

// Exec values quote arguments that hold blanks or reserved characters.
std::string QuoteExec(const std::string& path) {
    // A path with none of these characters is used as it is, so /opt/tavlesrv/tavlesrv stays bare,
    // while "/opt/my app/tavlesrv" gets wrapped in double quotes.
    if (path.find_first_of(" \t\"'\\<>~|&;$*?#()`") == std::string::npos) return path;
    std::string quoted = "\"";
    for (const char c : path) {
        // These four keep their meaning inside double quotes, so each gets a backslash: a$b comes
        // out as "a\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string DesktopEntryText(const std::string& programPath) {
    const std::string name = std::filesystem::path(programPath).filename().string();
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           name +
           "\n"
           "Comment=Dokumentserver\n"
           "Exec=" +
           QuoteExec(programPath) +
           "\n"
           "Terminal=false\n";
}

bool CreateDesktopShortcut(const std::string& desktopFolder, const std::string& programPath) {
    if (desktopFolder.empty()) return false;
    const std::string name = std::filesystem::path(programPath).filename().string() + ".desktop";
    // The folder is joined by plain concatenation, so it must end with a slash:
    // "/home/user/Desktop/" gives "/home/user/Desktop/tavlesrv.desktop".
    const std::string path = desktopFolder + name;
    std::error_code error;
    // symlink_status looks at a link itself, so even a dangling link counts as taken and is never
    // written through.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) return false;
    {
        // The inner block closes the stream before the mode is changed.
        std::ofstream out(path, std::ios::binary);
        if (!out) return false;
        out << DesktopEntryText(programPath);
        if (!out.flush()) return false;
    }
    // Desktops start only launchers marked executable.
    ::chmod(path.c_str(), 0755);
    return true;
}

}  // namespace tavlesrv
