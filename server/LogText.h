#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavlesrv {

// The longest text a log line carries from outside, in bytes, before the cut note.
inline constexpr std::size_t kLogTextLimit = 2048;

// Outside text (request text, names from the database) made fit for one log line, so that
// no request can start a line of its own or reach the operator's terminal:
// - CR, LF and TAB are written "\r", "\n", "\t"; the other C0 codes and DEL "\x1b" style
//   (two lower-case hex digits);
// - the C1 codes and the Unicode line and paragraph separators "\u0085" style;
// - bytes that are not UTF-8 "\xNN" like the C0 codes;
// - a backslash stays as it is, so plain paths and texts read as before.
// When the written text would pass limit bytes it is cut on a character (and escape)
// boundary and "... (kutta, N bytes)" follows, N the whole text's length. Plain printable
// text up to the limit comes back unchanged.
std::string LogText(std::string_view text, std::size_t limit = kLogTextLimit);

// The same, appended to out.
void AppendLogText(std::string& out, std::string_view text, std::size_t limit = kLogTextLimit);

}  // namespace tavlesrv
