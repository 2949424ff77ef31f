#pragma once

#include <string>

namespace tavlesrv {

// The full path of the running program (argv0 as a fallback).
std::string ProgramPath(const char* argv0);

}  // namespace tavlesrv
