/*
 * Builds the album page, which lists documents of type 3 with the newest update first and shows
 * each as a linked preview picture. The query lambda and the row lambda are both handed to
 * BuildListPage along with a fixed page kind. Visitors who are not logged in are limited in the
 * SQL to rows with rwx_all of at least 5.
 */
#include "server/DatabasePages.h"
#include "server/HtmlText.h"
#include "server/ListPage.h"

namespace tavlesrv {

SendableFile BuildAlbum(RequestContext& context, DatabasePages& pages) {
    static const ListPageKind kind{"album.html", "Album", "SQL: Listar opp bilda ....",
                                   " dokument blei lista opp.", nullptr, true};
    // The query text depends on context.LoggedIn. The " AND rwx_all>=5 " filter is spliced in
    // before ORDER BY, so both variants stay valid SQL.
    const auto statement = [&](DatabaseSession&) {
        return std::string(
                   "SELECT id, rwx_all, updated, dataincluded, document_type, document_name, "
                   "subject, category, document_path FROM document ignore "
                   "key(document_type_index) WHERE (document_type=3) ") +
               (context.LoggedIn ? "" : " AND rwx_all>=5 ") + "ORDER BY updated DESC";
    };
    // Returns false and leaves line untouched for a row it rejects. Otherwise it fills line with
    // one album cell.
    const auto row = [&](const MySqlResult& result, std::string& line) {
        if (result.Integer("dataincluded") != 1) return false;
        if (result.Integer("rwx_all") < 5 && result.Value("document_path").empty() &&
            !context.LoggedIn)
            return false;
        const std::string id = HtmlEscape(result.Value("id"));
        // The same suffix goes on both links. For id "42" the anchor points at "document?id=42"
        // plus the suffix, and the image at that plus "&preview=1".
        const std::string credentials = CredentialSuffix(context);
        line = "<div class=\"album\"><a href=\"document?id=" + id + credentials +
               "\"><img src=\"document?id=" + id + credentials +
               "&preview=1\" alt=\"PREVIEW\"><br>" + HtmlEscape(result.Value("subject")) +
               "</a></div>\r";
        return true;
    };
    return BuildListPage(context, pages, kind, statement, row);
}

}  // namespace tavlesrv
