#pragma once

#include <functional>
#include <string>

#include "server/DatabasePages.h"
#include "db/MySql.h"

namespace tavlesrv {

// The shape every list page shares: the connection, the page head, the statement in the
// log, the header line, one line per shown row, the count line, the foot.
struct ListPageKind {
    const char* fileName;     // in the data root
    const char* title;        // page title and header line
    const char* listingLine;  // logged before the rows
    const char* countText;    // logged after "<shown> av <total>"
    const char* emptyLine;    // logged when nothing was found; nullptr: nothing
    bool linksToDocuments;    // rows link to documents with the request's credentials
};

// row gives the line for the current row, or false to leave the row out.
using ListRow = std::function<bool(const MySqlResult& result, std::string& line)>;
using ListStatement = std::function<std::string(DatabaseSession& session)>;

SendableFile BuildListPage(RequestContext& context, DatabasePages& pages, const ListPageKind& kind,
                           const ListStatement& statement, const ListRow& row);

}  // namespace tavlesrv
