#pragma once

#include <string_view>

#include "server/HttpMessage.h"
#include "server/ServerLog.h"

namespace tavlesrv {

// Sends a file as the request's answer: content type by extension, length, disposition,
// the header lines in the log, and "Fila er sendt" once the open file is handed to the
// listener (a failure while the listener streams it is logged after that). Never throws;
// a file that cannot be opened, or is not a regular file, is logged and leaves the
// response empty.
void SendFile(RequestContext& context, ServerLogger& logger, SendableFile file);

}  // namespace tavlesrv
