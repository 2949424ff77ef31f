#include "server/ServerLog.h"

#include <string>


namespace tavlesrv {

ServerLogger::ServerLogger(ServerEvents& events, LogSink log, Clock clock)
    : m_events(events), m_log(std::move(log)), m_clock(std::move(clock)) {}

void ServerLogger::ServerLog(std::int32_t number, std::string_view text) {
    std::string line = " (" + std::to_string(number) + ") ";
    line += text;
    if (m_log) m_log(line);
    // The view's stamp is taken now, on the calling thread; the window only appends.
    m_events.ViewLine(FormatDateTime(m_clock()) + " " + line);
}

}  // namespace tavlesrv
