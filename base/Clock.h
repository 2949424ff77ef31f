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

// Source of the current local time; tests pass a fixed one.
using Clock = std::function<DateTime()>;
DateTime SystemNow();
Clock SystemClock();

}  // namespace tavlesrv
