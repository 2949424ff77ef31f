/*
 * Builds the contacts page by handing BuildListPage the page kind, a statement builder and a row
 * formatter. A visitor who is not logged in sees only rows with rwx_all of 4 or more, and the list
 * is ordered by realname.
 */
#include "server/DatabasePages.h"
#include "server/HtmlText.h"
#include "server/ListPage.h"

namespace tavlesrv {

SendableFile BuildContactList(RequestContext& context, DatabasePages& pages) {
    static const ListPageKind kind{"contactlist.html", "Kontakter",
                                   "SQL: Listar opp kontakter ....", " kontakter blei lista opp.",
                                   nullptr, false};
    // context.LoggedIn is read when BuildListPage calls this, not when the lambda is made.
    // DatabaseSession's constructor sets it from the request's credentials.
    const auto statement = [&](DatabaseSession&) {
        return std::string(
                   "SELECT id, rwx_all, realname, email, mobilephone, internalphone, homephone  "
                   "FROM contact") +
               (context.LoggedIn ? "" : " WHERE rwx_all>=4") + " ORDER BY realname";
    };
    // Every database value is HTML-escaped before it goes into the markup.
    const auto row = [](const MySqlResult& result, std::string& line) {
        line = "<div class=\"productline\"></div><div class=\"producttext\">" +
               HtmlEscape(result.Value("realname")) + "</div><div class=\"productcount\">" +
               HtmlEscape(result.Value("email")) + "</div><div class=\"producttext\">" +
               HtmlEscape(result.Value("mobilephone")) + ", " +
               HtmlEscape(result.Value("internalphone")) + "</div></div>\r";
        return true;
    };
    return BuildListPage(context, pages, kind, statement, row);
}

}  // namespace tavlesrv
