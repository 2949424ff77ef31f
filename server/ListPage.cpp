#include "server/ListPage.h"

#include "server/LogText.h"
#include "server/PageFile.h"

namespace tavlesrv {

SendableFile BuildListPage(RequestContext& context, DatabasePages& pages, const ListPageKind& kind,
                           const ListStatement& statement, const ListRow& row) {
    const std::int32_t number = context.RequestNumber;
    DatabaseSession session(context, pages.logger, pages.settings);
    PageFile page(pages.roots.DataRoot + kind.fileName);
    page.WriteLine(PageHead(kind.title));
    const std::string sql = statement(session);
    pages.logger.ServerLog(number, "SQL: " + LogText(sql));
    MySqlResult result = session.Query(sql);
    page.WriteLine(std::string("<div class=\"doclistheader\">") + kind.title + "</div>");
    if (!result.Empty()) {
        const std::uint64_t total = result.RowCount();
        std::uint64_t shown = 0;
        pages.logger.ServerLog(number, kind.listingLine);
        std::string line;
        while (result.Next()) {
            line.clear();
            if (!row(result, line)) continue;
            page.WriteLine(line);
            ++shown;
        }
        pages.logger.ServerLog(
            number, std::to_string(shown) + " av " + std::to_string(total) + kind.countText);
    } else if (kind.emptyLine) {
        pages.logger.ServerLog(number, kind.emptyLine);
    }
    page.WriteLine(PageFoot);
    // A page whose links carry a visitor's credentials is not left on disk for anyone.
    const bool secret = kind.linksToDocuments && !CredentialSuffix(context).empty();
    SendableFile file =
        page.Publish(secret ? PageFile::Retention::RemoveOnceSent : PageFile::Retention::Keep);
    pages.logger.ServerLog(number, "SQL: ferdig");
    return file;
}

}  // namespace tavlesrv
