#pragma once

#include <string>
#include <string_view>

namespace tavlesrv {

// A file name fit for a Content-Disposition header: every character of the UTF-8 text
// outside "-", ".", "0"-"9", "A"-"Z", "a"-"z", "_" and "ÅÆØåæø" becomes one "_", so the
// result has as many characters as the text. Each byte that is not valid UTF-8 also
// becomes one "_". A name of dots only ("." and ".." lead to folders) becomes all "_".
std::string SafeFileName(std::string_view text);

// A stored name as the file name of its copy in the data root: every control character
// (below 0x20, and 0x7F) becomes one "_", so no CR, LF or NUL reaches a file name; every
// other byte stays as it is.
std::string WithoutControlCharacters(std::string_view text);

}  // namespace tavlesrv
