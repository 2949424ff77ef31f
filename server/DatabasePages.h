#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/DatabaseSession.h"
#include "server/Dispatcher.h"
#include "server/HttpMessage.h"
#include "server/PageFrame.h"
#include "server/ServerLog.h"
#include "base/Clock.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// What every page from the database needs; shared by all requests and only read by them.
struct DatabasePages {
    ServerLogger& logger;
    SettingsStore& settings;
    const PageRoots& roots;
    Clock clock = SystemClock();
};

// The document list: rows updated in the last "days" days and/or matching "text", by subject.
SendableFile BuildDocumentList(RequestContext& context, DatabasePages& pages);
// Every picture document, newest first.
SendableFile BuildAlbum(RequestContext& context, DatabasePages& pages);
// The products in stock by group and code.
SendableFile BuildProductList(RequestContext& context, DatabasePages& pages);
// The contacts by name.
SendableFile BuildContactList(RequestContext& context, DatabasePages& pages);
// One stored document or its preview by id; sends it itself, or nothing when refused.
void DeliverDocument(RequestContext& context, DatabasePages& pages);

// The document list's line for a row with its data in the database, and for one kept outside.
std::string DocumentLinkRow(const RequestContext& context, const MySqlResult& row);
std::string DocumentPathRow(const MySqlResult& row);

// The table holding a document's data.
std::string BlobTableName(std::int32_t id, const DocumentStorage& storage);

// Every table the pages read, the document data tables as the storage flags place them for
// documents up to highestDocumentId.
std::vector<std::string> PageTables(const DocumentStorage& storage,
                                    std::int32_t highestDocumentId);

// The dispatcher's database routes over these builders.
DatabaseRoutes MakeDatabaseRoutes(DatabasePages& pages);

}  // namespace tavlesrv
