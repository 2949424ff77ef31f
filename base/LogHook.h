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
// A LogSink that writes through the hook.
LogSink ProcessLogSink();

}  // namespace tavlesrv
