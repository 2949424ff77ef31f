/*
 * Builds the document list page. The statement lambda writes the SQL from the days and text
 * parameters, and the row lambda drops documents the visitor may not see and renders the rest.
 * BuildListPage runs both.
 */
#include <algorithm>
#include <chrono>

#include "server/DatabasePages.h"
#include "server/ListPage.h"
#include "server/RequestParameters.h"
#include "server/SearchText.h"
#include "base/TextUtils.h"

namespace tavlesrv {

namespace {

constexpr const char* kColumns =
    "SELECT id, rwx_all, updated, dataincluded, document_type, document_name, subject, category, "
    "document_path FROM document";

// Today minus the days, in the short date form; clamped to the years a database date can have.
std::string CutOffDate(const DateTime& today, int days) {
    using namespace std::chrono;
    const sys_days base =
        year_month_day{year{today.year}, month{static_cast<unsigned>(today.month)},
                       day{static_cast<unsigned>(today.day)}};
    // Beyond a few thousand years the calendar types overflow; the clamp below decides anyway.
    const int bounded = std::clamp(days, -3'000'000, 3'000'000);
    // Negative days give a date after today. Days of 10,000,000 are cut to 3,000,000, which lands
    // before year 1000 and becomes the first day of year 1000 below.
    year_month_day cut{base - std::chrono::days{bounded}};
    if (cut.year() < year{1000}) cut = year{1000} / January / 1;
    if (cut.year() > year{9999}) cut = year{9999} / December / 31;
    return FormatDate({static_cast<int>(cut.year()),
                       static_cast<int>(static_cast<unsigned>(cut.month())),
                       static_cast<int>(static_cast<unsigned>(cut.day())), 0, 0, 0});
}

}  // namespace

std::string DocumentLinkRow(const RequestContext& context, const MySqlResult& row) {
    const std::string id(row.Value("id"));
    // Type 3 gets a thumbnail, fetched through the document route with preview=1.
    const std::string picture =
        row.Integer("document_type") == 3
            ? "<img src=\"document?id=" + id + "&preview=1\" alt=\"PREVIEW\">"
            : std::string();
    return "<div class=\"doclist\"><a href=\"document?id=" + id + CredentialSuffix(context) +
           "\">" + picture + std::string(row.Value("subject")) + "</a></div>\r";
}

// Used for rows whose dataincluded is 0: no bytes are stored, so the link is the stored path
// followed by the name.
std::string DocumentPathRow(const MySqlResult& row) {
    return "<div class=\"doclist\"><a href=\"" + std::string(row.Value("document_path")) +
           std::string(row.Value("document_name")) + "\">" + std::string(row.Value("subject")) +
           "</a></div>\r";
}

SendableFile BuildDocumentList(RequestContext& context, DatabasePages& pages) {
    context.Days = GetParam(context.Request.parameters, "days");
    // No days parameter means no date filter; days that are present but not a decimal number count
    // as 7.
    const std::string cutOff =
        context.Days.empty()
            ? std::string()
            : SwapDateOrder(CutOffDate(pages.clock(), DecimalValue(context.Days).value_or(7)), DateSeparator());
    const std::string text = DecodeNorwegianLetters(GetParam(context.Request.parameters, "text"));

    static const ListPageKind kind{"documentlist.html", "Dokumentliste",
                                   "SQL: Listar opp dokumenta ....",
                                   " funne dokument blei lista opp.", "Fann ingen dokument."};
    const auto statement = [&](DatabaseSession& session) {
        // Every value is escaped, and with both a date and a text both must hold.
        std::string sql = kColumns;
        std::string where;
        if (!cutOff.empty()) where = "updated >'" + session.Connection().Escape(cutOff) + "'";
        if (!text.empty()) {
            // The text is escaped for a LIKE pattern and wrapped in % so it matches anywhere in
            // subject, category or name.
            const std::string like = "'%" + session.Connection().EscapeLike(text) + "%'";
            const std::string match = "subject LIKE " + like + " OR category LIKE " + like +
                                      " OR document_name LIKE " + like;
            where = where.empty() ? match : where + " AND (" + match + ")";
        }
        if (!where.empty()) sql += " WHERE " + where;
        return sql + " ORDER BY subject";
    };
    const auto row = [&](const MySqlResult& result, std::string& line) {
        const long long dataIncluded = result.Integer("dataincluded");
        // Public documents (rwx_all 5) and logged-in visitors see every row. Otherwise a row needs
        // a document_path, the code the document route compares with pwd, and dataincluded 1. For
        // example, rwx_all 3 with an empty path is skipped for a visitor who is not logged in.
        if (result.Integer("rwx_all") != 5 && !context.LoggedIn &&
            (result.Value("document_path").empty() || dataIncluded != 1))
            return false;
        line = dataIncluded != 0 ? DocumentLinkRow(context, result) : DocumentPathRow(result);
        return true;
    };
    return BuildListPage(context, pages, kind, statement, row);
}

}  // namespace tavlesrv
