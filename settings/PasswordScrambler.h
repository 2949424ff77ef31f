#pragma once

#include <string>
#include <string_view>

namespace tavlesrv {

// Passwords in the settings file are kept in a scrambled form ("z" + shifted characters +
// "2") that a casual reader cannot read at a glance. An obfuscation, not a protection.
//
// Each character is shifted by its position (1-based) in the Windows-1252 code of the file,
// so the stored form is plain 8-bit text. Decisions where the old form was lossy:
// - a shifted code of 127 is stored as the character 127 itself and read back like any
//   other, so such passwords survive;
// - a stored character 255 is read as 255 minus its position, like every other;
// - shifted codes 128..159 are stored as the Windows-1252 characters of those codes (and
//   read back through the same table), so they survive the file;
// - a shifted code above 255 cannot be held by an 8-bit file: it is kept as that Unicode
//   character, exact in memory and in Unicode files, and written as "?" to a Windows-1252 file.
std::string ScramblePassword(std::string_view password);
std::string UnscramblePassword(std::string_view stored);

}  // namespace tavlesrv
