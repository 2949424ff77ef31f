#pragma once

#include <string>
#include <string_view>

namespace tavlesrv {

// A file name fit for a Content-Disposition header: every character of the UTF-8 text
// outside "-", ".", "0"-"9", "A"-"Z", "a"-"z", "_" and "ÅÆØåæø" becomes one "_", so the
// result has as many characters as the text. Each byte that is not valid UTF-8 also
// becomes one "_". A name of dots only ("." and ".." lead to folders) becomes all "_".
std::string SafeFileName(std::string_view text);

}  // namespace tavlesrv
