#pragma once

#include <dirent.h>

#include <cstdio>
#include <memory>

namespace tavlesrv {

// Owned C stdio and directory streams; the descriptor counterpart is UniqueFd.
struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace tavlesrv
