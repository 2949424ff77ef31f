/*
 * Builds the stock list page of products. A statement chooses the rows, and a row function turns
 * each result row into one HTML product line. Both are handed to BuildListPage together with the
 * page's fixed kind.
 */
#include "base/NumberFormat.h"
#include "server/DatabasePages.h"
#include "server/HtmlText.h"
#include "server/ListPage.h"

namespace tavlesrv {

SendableFile BuildProductList(RequestContext& context, DatabasePages& pages) {
    static const ListPageKind kind{"productlist.html", "Lagerliste produkt",
                                   "SQL: Listar opp produkter ....", " producter blei lista opp.",
                                   nullptr, false};
    // Visitors who are not logged in get only rows with rwx_all=5. Everyone gets only products in
    // stock, ordered by group and then by code.
    const auto statement = [&](DatabaseSession&) {
        return std::string(
                   "SELECT id, rwx_all, web, sale, productcode, producttext, piece, instock, "
                   "price, "
                   "real_cost, picture FROM product") +
               (context.LoggedIn ? " WHERE instock>0" : " WHERE rwx_all=5 AND instock>0") +
               " ORDER BY productgroup, productcode";
    };
    // Every database text put into the line is HTML-escaped, while the price goes through
    // FormatNumber instead.
    const auto row = [](const MySqlResult& result, std::string& line) {
        const std::string_view picture = result.Value("picture");
        line = "<div class=\"productline\">";
        // A picture address that is neither relative nor http(s) is left out.
        const std::optional<std::string> source =
            picture.empty() ? std::nullopt : LinkTarget(picture);
        // An empty picture skips LinkTarget entirely, so a row without a picture gets no image
        // tag.
        if (source)
            line += "<img class=\"productpicture\" src=\"" + *source + "\" alt=\"BILDE\"><br>";
        line += "<div class=\"productcode\">" + HtmlEscape(result.Value("productcode")) +
                "</div><div class=\"producttext\">" + HtmlEscape(result.Value("producttext")) +
                "</div><div class=\"productprice\">" + FormatNumber(result.Number("price"), 12, 2) +
                " kr</div><div class=\"productcount\">" + HtmlEscape(result.Value("instock")) +
                " " + HtmlEscape(result.Value("piece")) + "</div></div>\r";
        return true;
    };
    return BuildListPage(context, pages, kind, statement, row);
}

}  // namespace tavlesrv
