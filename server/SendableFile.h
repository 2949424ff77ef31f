#pragma once

#include <string>

#include "base/UniqueFd.h"

namespace tavlesrv {

// A file for the response sender: its name, and when the producer already holds it open
// (a page published under its fixed name), the open descriptor, so that a later request
// replacing the file cannot change what this one sends.
struct SendableFile {
    std::string path;
    UniqueFd opened;  // invalid: the sender opens path itself
};

}  // namespace tavlesrv
