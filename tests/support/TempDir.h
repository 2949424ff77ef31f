#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavlesrv::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The path as text with a trailing "/".
    std::string folder() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

std::string ReadFileBytes(const std::filesystem::path& path);
// Everything left to read from a descriptor.
std::string ReadRest(int fd);
// The lines of a CR LF text, without their line ends.
std::vector<std::string> SplitCrLf(const std::string& bytes);
// The lines of a text with LF or CR LF line ends.
std::vector<std::string> SplitLines(const std::string& text);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tavlesrv::test
