/*
 * Carries the package's SQL unit: the constructor reads the compression and TLS choices, and
 * Finish, which runs once, builds two update statements for the current user that RunSQL only
 * logs. WorkdayEnd joins the work date fixed on first use with the stored end-of-day time, writing
 * 16:00 back to the settings when none is stored.
 */
#include "server/PackageSqlUnit.h"

#include <tuple>

#include "base/LogHook.h"
#include "base/TextUtils.h"

namespace tavlesrv {

namespace {

// "dd.mm.yyyy" and "hh:mm" (or with the detected separators) into a DateTime.
bool ReadDateTime(const std::string& date, const std::string& time, DateTime& result) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
    char s1 = 0, s2 = 0, s3 = 0;
    // Any single character may separate the fields, so "dd/mm/yyyy" reads like "dd.mm.yyyy"; all
    // five fields must be read.
    if (std::sscanf(date.c_str(), "%2d%c%2d%c%4d", &day, &s1, &month, &s2, &year) != 5)
        return false;
    if (std::sscanf(time.c_str(), "%2d%c%2d", &hour, &s3, &minute) != 3) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return false;
    result = {year, month, day, hour, minute, 0};
    return true;
}

// Tuples compare field by field, so two moments order by year first, then month, down to the
// second.
auto Key(const DateTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second); }

}  // namespace

PackageSqlUnit::PackageSqlUnit(SettingsStore& settings, std::string programPath, Clock clock)
    : m_settings(settings), m_programPath(std::move(programPath)), m_clock(std::move(clock)) {
    LogLine("iConnect: Klargjer tilkopling til SQL-tenar");
    m_compress = !m_settings.GetSettingBool("DoNotCompressSQL");
    m_useSsl = m_settings.GetSettingBool("UseSSLConnection");
}

bool PackageSqlUnit::RunSQL(const std::string& statement) {
    // The command object is never created in this program.
    (void)statement;
    LogLine("SQLERROR: iSQLCommand=Nil");
    return true;
}

DateTime PackageSqlUnit::WorkdayEnd() {
    const DateTime now = m_clock();
    // Fixed on the first call, so later calls keep that day even after midnight.
    if (m_workDate.empty()) m_workDate = DateText10(now);
    // A missing setting would normalise to 00:00; it means the usual end of the day instead.
    const std::string stored = m_settings.GetSetting("Arbeid_ArbeidstidSlutt");
    std::string time = stored.empty() ? std::string() : NormaliseTime(stored);
    if (time.empty()) {
        time = std::string("16") + TimeSeparator() + "00";
        m_settings.PutSetting("Arbeid_ArbeidstidSlutt", time);
    }
    DateTime end;
    // When the date or time cannot be read, the current moment is taken as the end.
    return ReadDateTime(m_workDate, time, end) ? end : now;
}

void PackageSqlUnit::Finish() {
    // A second call returns at once, so the statements are never built twice.
    if (m_finished) return;
    m_finished = true;
    const std::string user = std::to_string(m_userId);
    // The first statement only when the program path contains "Kvern11".
    if (m_programPath.find("Kvern11") != std::string::npos)
        RunSQL("UPDATE users SET object_tag=2 WHERE id=" + user);
    // The end's seconds are 0 while the clock's are not, so e.g. 16:00:30 is already past a 16:00
    // end.
    if (Key(m_clock()) > Key(WorkdayEnd())) RunSQL("UPDATE users SET checked=12 WHERE id=" + user);
    m_host.clear();
}

}  // namespace tavlesrv
