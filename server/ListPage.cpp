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
    // The rows go into the page as they arrive: a list of any length costs the page file,
    // not memory. A failure on the way throws (500), never reads as a short list.
    MySqlResult result = session.QueryStreamed(sql);
    page.WriteLine(std::string("<div class=\"doclistheader\">") + kind.title + "</div>");
    std::uint64_t total = 0;
    std::uint64_t shown = 0;
    std::string line;
    while (result.Next()) {
        if (total++ == 0) pages.logger.ServerLog(number, kind.listingLine);
        line.clear();
        if (!row(result, line)) continue;
        page.WriteLine(line);
        ++shown;
    }
    if (total > 0)
        pages.logger.ServerLog(
            number, std::to_string(shown) + " av " + std::to_string(total) + kind.countText);
    else if (kind.emptyLine)
        pages.logger.ServerLog(number, kind.emptyLine);
    page.WriteLine(PageFoot);
    // A page whose links carry a visitor's credentials is not left on disk for anyone.
    const bool secret = kind.linksToDocuments && !CredentialSuffix(context).empty();
    SendableFile file =
        page.Publish(secret ? PageFile::Retention::RemoveOnceSent : PageFile::Retention::Keep);
    pages.logger.ServerLog(number, "SQL: ferdig");
    return file;
}

}  // namespace tavlesrv
