#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlesrv {

// One request parameter, decoded to UTF-8.
struct Parameter {
    std::string name;
    std::string value;
    // The piece had no "=" (a bare name, or an empty piece between two "&"): its log line is
    // the name alone.
    bool bare = false;

    bool operator==(const Parameter&) const = default;
};

// In request order: for a posted form the body's fields, then the query's.
using ParameterList = std::vector<Parameter>;

// The character set the percent-decoded bytes are read in.
enum class ParameterCharset { Utf8, Windows1252 };

// Appends the fields of URL-encoded text ("a=1&b=x+y&c=%C3%A6"). A non-empty text is split
// at every "&" as it stands (so "a&&b" gives three pieces, the middle one empty), each piece
// at its first "=" (a piece without one is a bare name with an empty value); "+" is a blank and percent escapes become bytes, which are then read
// in the charset. In UTF-8, bytes that are not valid UTF-8 are read as Windows-1252, so the
// result is always valid UTF-8. Decoded NUL bytes are dropped: they only ever do harm in file
// names and statements. An invalid escape ("%zz", "%4", a final "%") is kept as written.
void AppendParameters(ParameterList& list, std::string_view encoded, ParameterCharset charset);

// The charset named by a Content-Type value: Windows1252 for "iso-8859-1", "latin1",
// "windows-1252", "cp1252" and their usual spellings, in any case; otherwise Utf8.
ParameterCharset CharsetOf(std::string_view contentType);

// Percent-decodes a request path as AppendParameters does, except that "+" stays "+".
std::string DecodePath(std::string_view rawPath);

// The value of the first parameter whose name equals name without regard to (ASCII) case;
// empty when there is none.
std::string GetParam(const ParameterList& list, std::string_view name);

// A parameter's text read as a whole decimal number: leading blanks, then an optional "+" or
// "-", then digits and nothing else ("+13" and " 13" are 13; "13 ", "0x1F", "1e3" and values
// outside 32 bits are not numbers).
std::optional<std::int32_t> DecimalValue(std::string_view text);

// The parameter lines of the request log: "name=value\r\n" for each, in order ("name\r\n"
// for a bare piece, so each line is the piece as sent), name and value written as LogText does (control characters escaped, long texts cut). A non-empty
// value of a parameter named "password" or "pwd" (any case) is shown as "***". Past about
// 16 KiB the remaining parameters are only counted: "... (kutta, N parametrar til)\r\n".
std::string ParameterLogText(const ParameterList& list);

// The query string as received, with the non-empty value of every "password" and "pwd"
// parameter (name compared after decoding, any case) replaced by "***"; all else stays as
// written.
std::string MaskQueryPasswords(std::string_view rawQuery);

}  // namespace tavlesrv
