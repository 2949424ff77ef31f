#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "server/DatabasePages.h"
#include "server/FileSender.h"
#include "server/LogText.h"
#include "server/PageFile.h"
#include "server/RequestParameters.h"
#include "server/SafeFileName.h"
#include "server/ServedFiles.h"

namespace tavlesrv {

namespace {

// A file this server wrote as a document copy: a regular file of its own, mode 0600, one
// name. Anything else in the data root (an operator's file, a link) is not replaced.
bool IsFreeForCopy(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid() &&
           (status.st_mode & 07777) == 0600;
}

// The copy's path in the data root: the stored name's last component with its control
// characters made "_", so a name like "../../x" stays in the data root and no CR or LF
// reaches a file name; "document<id>" when that is no fit name, one of the server's own
// names, or a file that is not a document copy. Empty: no name is free.
std::string CopyPath(const std::string& dataRoot, std::string_view stored, std::int32_t id) {
    const auto slash = stored.find_last_of("/\\");
    if (slash != std::string_view::npos) stored.remove_prefix(slash + 1);
    const std::string name = WithoutControlCharacters(stored);
    if (!name.empty() && name != "." && name != ".." && !IsServerFileName(name)) {
        const std::string path = dataRoot + name;
        if (IsFreeForCopy(path)) return path;
    }
    const std::string fallback = dataRoot + "document" + std::to_string(id);
    return IsFreeForCopy(fallback) ? fallback : std::string();
}

// The bytes of a stored document read with one statement: the client library holds that
// much per request. Each statement makes the server read the whole value again, so fewer,
// bigger pieces cost the database less.
constexpr long long kDocumentPiece = 2 * 1024 * 1024;

// Ids per table of a split document data store.
constexpr std::int32_t kBlobTableIds = 5000;

}  // namespace

std::string BlobTableName(std::int32_t id, const DocumentStorage& storage) {
    if (!storage.UseDocumentBlob) return "document";
    if (!storage.SplitDocumentBlob || id < kBlobTableIds) return "document_blob";
    return "document_blob_" + std::to_string(id / kBlobTableIds);
}

std::vector<std::string> PageTables(const DocumentStorage& storage,
                                    std::int32_t highestDocumentId) {
    std::vector<std::string> tables = {"document", "product", "contact"};
    // One data table per block of ids; the first block's table also stands for no documents.
    for (std::int32_t id = 0; id <= std::max(highestDocumentId, 0); id += kBlobTableIds) {
        const std::string table = BlobTableName(id, storage);
        if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
    }
    return tables;
}

void DeliverDocument(RequestContext& context, DatabasePages& pages) {
    const std::string idText = GetParam(context.Request.parameters, "id");
    if (idText.empty()) return;
    const std::int32_t number = context.RequestNumber;
    ServerLogger& logger = pages.logger;

    DatabaseSession session(context, logger, pages.settings);
    logger.ServerLog(number, "Klargjer");
    logger.ServerLog(number, "Klargering ferdig, " + session.Host() + ":" + session.Database());
    const std::int32_t id = DecimalValue(idText).value_or(0);
    logger.ServerLog(number, "id=" + std::to_string(id));
    if (id <= 0) return;
    const DatabaseWaitCursor waitCursor(logger.Events());

    const std::string column = GetParam(context.Request.parameters, "preview") == "1"
                                   ? "document_tumb_data"
                                   : "document_data";
    MySqlResult row = session.Query(
        "select id, rwx_all, dataincluded, document_name, document_path from document where id=" +
        std::to_string(id));
    if (!row.Next()) {
        logger.ServerLog(number, "Fila fins ikkje.");
        return;
    }
    const std::string name(row.Value("document_name"));
    const std::string path(row.Value("document_path"));
    const long long level = row.Integer("rwx_all");
    logger.ServerLog(number, "Fann fila " + LogText(name));
    const bool restricted = !context.LoggedIn && level != 5;
    if (restricted && path.empty()) {
        logger.ServerLog(number,
                         "Fila er ikkje publisert, og blir ikkje sendt til klient(rwx_all=" +
                             std::to_string(level) + ").");
        return;
    }
    if (row.Integer("dataincluded") != 1) {
        logger.ServerLog(number, "Fila har ikkje data (dataincluded<>1).");
        return;
    }
    if (restricted && path != context.Pwd) {
        if (!context.Pwd.empty()) context.WrongGuess = true;
        return;
    }

    const std::string documentFile = CopyPath(pages.roots.DataRoot, name, id);
    if (documentFile.empty()) {
        logger.ServerLog(number, "FEIL: dokumentet " + std::to_string(id) +
                                     " blir ikkje lagra: " + LogText(pages.roots.DataRoot) +
                                     "document" + std::to_string(id) +
                                     " er ei fil som ikkje er ein dokumentkopi");
        return;
    }
    logger.ServerLog(
        number, "Hentar fila " + LogText(documentFile) + (path == context.Pwd ? " med kode" : ""));
    const std::string table = BlobTableName(id, session.Storage());
    const std::string where = " FROM " + table + " WHERE id=" + std::to_string(id);
    const std::string statement = "SELECT id," + column + where;
    // The stored bytes go to the copy in pieces, one statement each, so a document of any
    // size costs a piece of memory, not its size (the client library holds a whole row at
    // once whatever the protocol). One transaction: every piece is of the same row version.
    session.Connection().Execute("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
    MySqlResult data = session.Query("SELECT id, LENGTH(" + column + ") AS size" + where);
    if (!data.Next()) {
        logger.ServerLog(number, "Data fins ikkje. " + std::to_string(data.RowCount()) +
                                     " funnet. " + session.Host() + ":" + session.Database() + ":" +
                                     statement + "\r\n");
        return;
    }
    const long long size = data.Integer("size");
    // The stored bytes exactly: documents are binary. A copy that is not public is not left
    // on disk once sent.
    PageFile file(documentFile);
    for (long long offset = 0; offset < size; offset += kDocumentPiece) {
        // Streamed: the piece is read where it arrives, not copied into a stored result.
        MySqlResult piece =
            session.QueryStreamed("SELECT SUBSTRING(" + column + ", " + std::to_string(offset + 1) +
                                  ", " + std::to_string(kDocumentPiece) + ") AS piece" + where);
        const std::string_view bytes = piece.Next() ? piece.Value("piece") : std::string_view();
        if (bytes.empty())
            throw MySqlError("Dokumentet " + std::to_string(id) + " endra seg under lesinga", 0);
        file.Write(bytes);
    }
    session.Connection().Execute("COMMIT");
    SendFile(context, logger,
             file.Publish(level == 5 ? PageFile::Retention::Keep
                                     : PageFile::Retention::RemoveOnceSent));
}

}  // namespace tavlesrv
