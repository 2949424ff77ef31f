#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/UniqueFd.h"

namespace tavlesrv {

// Writes all of bytes to the descriptor, resuming after short writes and interruptions.
std::error_code WriteAll(int fd, std::string_view bytes);

// Reads a regular file whole. ENOENT when it does not exist; EISDIR and the like when the
// path is something else; never throws.
std::error_code ReadWholeFile(const std::string& path, std::string& bytes);

// Replaces target with bytes through a temporary file in the same folder (write, fsync,
// rename), keeping the old file's permission bits: a reader or a crash sees the old file or
// the new one, never half of one. A symbolic link stays and its file is replaced.
// durable: also wait until the bytes are on the disk (settings); a file that is rebuilt on
// demand anyway skips that wait. newFileMode: the permission bits when target is new (files
// that hold secrets pass 0600).
enum class Durability { Synced, Unsynced };
std::error_code WriteFileAtomically(const std::string& target, const std::string& bytes,
                                    Durability durability = Durability::Synced,
                                    unsigned newFileMode = 0644);

// The same with the content written by write on the temporary file's descriptor, for a file
// written a piece at a time; an error from write abandons the temporary file.
std::error_code WriteFileAtomically(const std::string& target,
                                    const std::function<std::error_code(int fd)>& write,
                                    Durability durability = Durability::Synced,
                                    unsigned newFileMode = 0644);

// Creates path (never replacing anything: EEXIST when it is there) with mode and writes
// bytes to the disk. A file that cannot be completed is removed again.
std::error_code WriteNewFile(const std::string& path, const std::string& bytes, unsigned mode);

// A file written under a side name beside its target and put in the target's place by one
// rename, so a reader sees the old file or the whole new one, never half of one. The side
// file is removed again unless it was published.
class SideFile {
public:
    enum class Taken {
        Replace,     // a file already at the side name is truncated and reused
        KeepIt,      // a file already at the side name is someone's: a fresh name beside it
        FreshName,   // always a fresh name: the side name followed by six random characters
    };
    // Opens the side file for writing (mode 0666 less the umask, 0600 for a fresh name).
    SideFile(std::string target, std::string sideName, Taken taken);
    ~SideFile() { Discard(); }
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    bool Valid() const { return m_fd.valid(); }
    // Why the side file could not be opened.
    std::error_code OpenError() const { return m_openError; }
    int Fd() const { return m_fd.get(); }
    // The side file's name: the one asked for, or the fresh one beside it.
    const std::string& Path() const { return m_path; }

    // Gives the side file the permission bits of the regular file it replaces (a program
    // stays runnable); nothing when the target is not one.
    void KeepTargetMode();
    std::error_code SetMode(unsigned mode);
    enum class Sync { None, Data, All };
    // Syncs (fdatasync or fsync), sets the modification time when given and closes.
    std::error_code Complete(Sync sync, std::optional<std::time_t> modified = {});
    // Renames the completed side file to the target; on failure it stays for Discard.
    std::error_code Publish();
    // Closes and removes the side file (by its name, also when it could not be opened).
    void Discard();

private:
    std::string m_target;
    std::string m_path;
    UniqueFd m_fd;
    std::error_code m_openError;
    bool m_done = false;  // published or discarded
};

}  // namespace tavlesrv
