#include "server/DatabasePages.h"
#include "server/FileSender.h"
#include "server/LogText.h"
#include "server/PageFile.h"
#include "server/RequestParameters.h"

namespace tavlesrv {

namespace {

// The stored name's last component only, so a name like "../../x" stays in the data root.
std::string SafeStoredName(std::string_view name, std::int32_t id) {
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
        return "document" + std::to_string(id);
    return std::string(name);
}

}  // namespace

std::string BlobTableName(std::int32_t id, const DocumentStorage& storage) {
    if (!storage.UseDocumentBlob.load()) return "document";
    if (!storage.SplitDocumentBlob.load() || id < 5000) return "document_blob";
    return "document_blob_" + std::to_string(id / 5000);
}

void DeliverDocument(RequestContext& context, DatabasePages& pages) {
    const std::string idText = GetParam(context.Request.parameters, "id");
    if (idText.empty()) return;
    const std::int32_t number = context.RequestNumber;
    ServerLogger& logger = pages.logger;

    DatabaseSession session(context, logger, pages.settings, pages.storage);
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

    const std::string documentFile = pages.roots.DataRoot + SafeStoredName(name, id);
    logger.ServerLog(
        number, "Hentar fila " + LogText(documentFile) + (path == context.Pwd ? " med kode" : ""));
    const std::string statement = "SELECT id," + column + " FROM " +
                                  BlobTableName(id, pages.storage) +
                                  " WHERE id=" + std::to_string(id);
    MySqlResult data = session.Query(statement);
    if (!data.Next()) {
        logger.ServerLog(number, "Data fins ikkje. " + std::to_string(data.RowCount()) +
                                     " funnet. " + session.Host() + ":" + session.Database() + ":" +
                                     statement + "\r\n");
        return;
    }
    // The stored bytes exactly: documents are binary.
    PageFile file(documentFile);
    file.Write(data.Value(column));
    if (!file.Ok()) throw std::runtime_error("Kan ikkje skrive fila " + documentFile);
    SendFile(context, logger, file.Publish());
}

}  // namespace tavlesrv
