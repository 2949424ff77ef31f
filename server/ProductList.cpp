#include "base/NumberFormat.h"
#include "server/DatabasePages.h"
#include "server/ListPage.h"

namespace tavlesrv {

SendableFile BuildProductList(RequestContext& context, DatabasePages& pages) {
    static const ListPageKind kind{"productlist.html", "Lagerliste produkt",
                                   "SQL: Listar opp produkter ....", " producter blei lista opp.",
                                   nullptr};
    const auto statement = [&](DatabaseSession&) {
        return std::string(
                   "SELECT id, rwx_all, web, sale, productcode, producttext, piece, instock, "
                   "price, "
                   "real_cost, picture FROM product") +
               (context.LoggedIn ? " WHERE instock>0" : " WHERE rwx_all=5 AND instock>0") +
               " ORDER BY productgroup, productcode";
    };
    const auto row = [](const MySqlResult& result, std::string& line) {
        const std::string_view picture = result.Value("picture");
        line = "<div class=\"productline\">";
        if (!picture.empty())
            line += "<img class=\"productpicture\" src=\"" + std::string(picture) +
                    "\" alt=\"BILDE\"><br>";
        line += "<div class=\"productcode\">" + std::string(result.Value("productcode")) +
                "</div><div class=\"producttext\">" + std::string(result.Value("producttext")) +
                "</div><div class=\"productprice\">" + FormatNumber(result.Number("price"), 12, 2) +
                " kr</div><div class=\"productcount\">" + std::string(result.Value("instock")) +
                " " + std::string(result.Value("piece")) + "</div></div>\r";
        return true;
    };
    return BuildListPage(context, pages, kind, statement, row);
}

}  // namespace tavlesrv
