/*
 * Maps each database route to a handler. The four list builders are wrapped so that the page they
 * build is sent through SendFile with the pages' logger, while the document route calls
 * DeliverDocument, which sends its own answer. Every handler captures pages by reference, so pages
 * must outlive the routes.
 */
#include "server/DatabasePages.h"

#include "server/FileSender.h"

namespace tavlesrv {

DatabaseRoutes MakeDatabaseRoutes(DatabasePages& pages) {
    const auto send = [&pages](SendableFile (*build)(RequestContext&, DatabasePages&)) {
        return [&pages, build](RequestContext& context) {
            SendFile(context, pages.logger, build(context, pages));
        };
    };
    DatabaseRoutes routes;
    routes.documentList = send(BuildDocumentList);
    routes.album = send(BuildAlbum);
    routes.productList = send(BuildProductList);
    routes.contactList = send(BuildContactList);
    routes.document = [&pages](RequestContext& context) { DeliverDocument(context, pages); };
    return routes;
}

}  // namespace tavlesrv
