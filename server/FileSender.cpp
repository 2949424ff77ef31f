#include "server/FileSender.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "server/LogText.h"
#include "server/MimeTypes.h"
#include "server/SafeFileName.h"

namespace tavlesrv {

namespace {

std::string FileNamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The two lines of a file that did not reach the client: the fact, then the reason.
void LogNotSent(ServerLogger& logger, std::int32_t number, const std::string& error) {
    logger.ServerLog(number, "FEIL! Fila blei ikkje sendt til klient.");
    logger.ServerLog(number, error);
}

// Why a path that exists cannot be sent.
std::string NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "ikkje ei vanleg fil (namngjeven røyr)";
    if (S_ISSOCK(mode)) return "ikkje ei vanleg fil (sokkel)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "ikkje ei vanleg fil (eining)";
    return "ikkje ei vanleg fil";
}

}  // namespace

void SendFile(RequestContext& context, ServerLogger& logger, SendableFile file) {
    const std::int32_t number = context.RequestNumber;
    if (file.path.empty()) {
        logger.ServerLog(number, "Mangler filnavn.");
        return;
    }
    logger.ServerLog(number, "Sendar fila " + LogText(file.path) + "...");
    auto fail = [&](const std::string& error) { LogNotSent(logger, number, error); };

    // Non-blocking, so a named pipe or a device cannot hold the request at open; only a
    // regular file is ever sent.
    UniqueFd fd = std::move(file.opened);
    if (!fd.valid() && file.openError == 0)
        fd.reset(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.valid() && file.status) info = *file.status;
    if (!fd.valid() || (!file.status && ::fstat(fd.get(), &info) != 0)) {
        const int error = fd.valid() || file.openError == 0 ? errno : file.openError;
        fail("Kan ikkje opne fila " + LogText(file.path) + ": " + std::strerror(error));
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        fail("Kan ikkje opne fila " + LogText(file.path) + ": " + NotRegularReason(info.st_mode));
        return;
    }

    HttpResponse& response = context.Response;
    response.contentType = ContentTypeFor(file.path, MimeTypes::System());
    const std::string disposition = "filename=" + SafeFileName(FileNamePart(file.path));
    response.headers.emplace_back("Content-Disposition", disposition);
    logger.ServerLog(number, " - ContentType: " + response.contentType);
    logger.ServerLog(number, " - ContentEncoding: ");
    logger.ServerLog(number, " - ContentDispotion: " + disposition);
    logger.ServerLog(number, " - ContentVersion: ");

    response.fileSize = static_cast<std::uint64_t>(info.st_size);
    response.lastModified = info.st_mtime;
    response.file = std::move(fd);
    response.removal = std::move(file.removal);
    // Handed over: the listener sends the bytes after the route has released its database
    // session; only a failure on the way is still to be told.
    logger.ServerLog(number, "Fila er sendt");
    response.afterSend = [&logger, number](bool sent, const std::string& error) {
        if (!sent) LogNotSent(logger, number, error);
    };
}

}  // namespace tavlesrv
