#pragma once

#include <string_view>

#include "base/LogSink.h"

namespace tavlesrv {

class Log;

// The process-wide log-line hook: the one entry through which every module writes its
// diagnostic lines. It refers to the program's Log from start-up to exit; before and after,
// lines are dropped and LogLine returns -1.
int LogLine(std::string_view text);
void SetProcessLog(Log* log);
// The program's Log while it is set; null before start-up and after exit.
Log* ProcessLog();
// A LogSink that writes through the hook: the default of every injected log sink.
LogSink ProcessLogSink();
// Writes the line to sink, or through the hook when the sink is empty.
void LogTo(const LogSink& sink, std::string_view line);

}  // namespace tavlesrv
