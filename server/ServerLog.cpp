#include "server/ServerLog.h"

#include <string>

#include "base/LogHook.h"

namespace tavlesrv {

ServerLogger::ServerLogger(ServerEvents& events, Clock clock)
    : m_events(events), m_clock(std::move(clock)) {}

void ServerLogger::ServerLog(std::int32_t number, std::string_view text) {
    std::string line = " (" + std::to_string(number) + ") ";
    line += text;
    LogLine(line);
    // The view's stamp is taken now, on the calling thread; the window only appends.
    m_events.ViewLine(FormatDateTime(m_clock()) + " " + line);
}

}  // namespace tavlesrv
