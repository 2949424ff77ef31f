#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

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

}  // namespace tavlesrv
