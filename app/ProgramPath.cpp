/*
 * Finds the running program's path from the /proc/self/exe link, else makes argv0, or the program
 * name, absolute against the working folder.
 */
#include "app/ProgramPath.h"

#include <filesystem>

namespace tavlesrv {

std::string ProgramPath(const char* argv0) {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return path.string();
    return std::filesystem::absolute(argv0 ? argv0 : "tavlesrv", error).string();
}

}  // namespace tavlesrv
