#pragma once

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace tavlesrv::test {

// Reads a QR code back with zbar's command-line reader, as a phone's camera would.
// Null when zbarimg is not installed; empty when it found no code.
inline QString DecodeQrCode(const QImage& image) {
    const QString reader = QStandardPaths::findExecutable("zbarimg");
    if (reader.isEmpty()) return {};
    QTemporaryDir dir;
    const QString file = dir.filePath("code.png");
    if (!image.save(file)) return QString("");
    QProcess process;
    process.start(reader, {"--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", file});
    process.waitForFinished(30000);
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    if (text.endsWith('\n')) text.chop(1);
    return text.isNull() ? QString("") : text;
}

}  // namespace tavlesrv::test
