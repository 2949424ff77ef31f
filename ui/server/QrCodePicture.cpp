#include "ui/server/QrCodePicture.h"

#include <qrencode.h>

#include <QPainter>
#include <memory>

namespace tavlesrv {

namespace {

constexpr int kQuietZone = 4;

struct QrCodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
struct QrInputDeleter {
    void operator()(QRinput* input) const { QRinput_free(input); }
};

constexpr unsigned kUtf8Designator = 26;

// Byte mode means Latin-1 to a reader unless told otherwise; text beyond ASCII is marked
// as UTF-8 so that "ø" is read as "ø".
std::unique_ptr<QRcode, QrCodeDeleter> Encode(const QByteArray& bytes, bool ascii) {
    // Version 0: the smallest symbol that holds the text.
    const std::unique_ptr<QRinput, QrInputDeleter> input(QRinput_new2(0, QR_ECLEVEL_M));
    if (!input) return nullptr;
    if (!ascii && QRinput_appendECIheader(input.get(), kUtf8Designator) != 0) return nullptr;
    if (QRinput_append(input.get(), QR_MODE_8, static_cast<int>(bytes.size()),
                       reinterpret_cast<const unsigned char*>(bytes.constData())) != 0)
        return nullptr;
    return std::unique_ptr<QRcode, QrCodeDeleter>(QRcode_encodeInput(input.get()));
}

}  // namespace

QImage QrCodePicture(const QString& text, int moduleSize) {
    if (text.isEmpty() || moduleSize < 1) return {};
    bool ascii = true;
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    const auto code = Encode(text.toUtf8(), ascii);
    if (!code) return {};

    const int modules = code->width;
    const int side = (modules + 2 * kQuietZone) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            // The lowest bit of each module's byte is its colour.
            if (code->data[y * modules + x] & 1)
                painter.fillRect((x + kQuietZone) * moduleSize, (y + kQuietZone) * moduleSize,
                                 moduleSize, moduleSize, Qt::black);
    return image;
}

}  // namespace tavlesrv
