#pragma once

#include <functional>
#include <string>

namespace tavlesrv {

// A local date and time, to the second.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The program's fixed Norwegian forms: short date "dd.mm.yyyy", long time "HH:MM:SS".
std::string FormatDate(const DateTime& when);
std::string FormatTime(const DateTime& when);
// Short date, one blank, long time: the form of log stamps and settings stamps.
std::string FormatDateTime(const DateTime& when);
// The same appended to out: every log line starts with one, without a string of its own.
void AppendDateTime(std::string& out, const DateTime& when);
inline constexpr std::size_t kDateTimeLength = 19;  // "dd.mm.yyyy HH:MM:SS"

// Source of the current local time; tests pass a fixed one.
using Clock = std::function<DateTime()>;
DateTime SystemNow();
Clock SystemClock();

}  // namespace tavlesrv
