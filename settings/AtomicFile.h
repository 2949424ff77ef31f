#pragma once

#include <string>
#include <system_error>

namespace tavlesrv {

// Replaces target with bytes through a temporary file in the same folder (write, fsync,
// rename), keeping the old file's permission bits: a reader or a crash sees the old file or
// the new one, never half of one.
std::error_code WriteFileAtomically(const std::string& target, const std::string& bytes);

}  // namespace tavlesrv
