#include "server/ServerLog.h"

#include <charconv>
#include <string>


namespace tavlesrv {

ServerLogger::ServerLogger(ServerEvents& events, LogSink log, Clock clock)
    : m_events(events), m_log(std::move(log)), m_clock(std::move(clock)) {}

void ServerLogger::ServerLog(std::int32_t number, std::string_view text) {
    // Each request writes about ten lines: the view's line is built once, in place, and the
    // file gets the same text after the view's stamp.
    char digits[16];
    const auto [end, ignored] = std::to_chars(digits, digits + sizeof digits, number);
    std::string line;
    line.reserve(kDateTimeLength + 4 + static_cast<std::size_t>(end - digits) + text.size());
    // The view's stamp is taken now, on the calling thread; the window only appends.
    AppendDateTime(line, m_clock());
    const std::size_t logged = line.size() + 1;
    line += "  (";
    line.append(digits, end);
    line += ") ";
    line += text;
    if (m_log) m_log(std::string_view(line).substr(logged));
    m_events.ViewLine(std::move(line));
}

}  // namespace tavlesrv
