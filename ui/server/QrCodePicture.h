#pragma once

#include <QImage>
#include <QString>

namespace tavlesrv {

// The text as a QR code (error correction M), black modules on white with the standard
// four-module quiet zone, each module a square of moduleSize pixels. A null image when the
// text cannot be encoded (too long, or out of memory).
QImage QrCodePicture(const QString& text, int moduleSize);

}  // namespace tavlesrv
