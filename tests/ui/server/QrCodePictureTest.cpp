/*
 * Tests QrCodePicture, which turns a text and a module size in pixels into a QR image. Round-trip
 * rows decode the picture with an external decoder and expect the same text; the test is skipped
 * when that decoder is unavailable. Empty text, text too long for any symbol, and a zero module
 * size each give a null image. A short text is checked for its exact size, its white quiet zone
 * and its black finder corner.
 */
#include "ui/server/QrCodePicture.h"

#include <QtTest>

#include "tests/ui/QrDecode.h"

using tavlesrv::QrCodePicture;
using tavlesrv::test::DecodeQrCode;

class QrCodePictureTest : public QObject {
    Q_OBJECT

private slots:
    void readsBackAsTheText_data();
    void readsBackAsTheText();
    void nothingToEncodeGivesNoPicture_data();
    void nothingToEncodeGivesNoPicture();
    void quietZoneAndModuleSize();
};

void QrCodePictureTest::readsBackAsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("moduleSize");
    QTest::newRow("lan") << "http://192.168.1.20:8080/" << 4;
    QTest::newRow("small modules") << "http://10.0.0.7/" << 2;
    // The long IPv6 address needs a larger symbol than the short URLs.
    QTest::newRow("version 6") << "http://[2001:db8:1234:5678:9abc:def0:1234:5678]:8443/" << 3;
    // Non-ASCII letters must survive encoding and read back unchanged.
    QTest::newRow("letters") << QString::fromUtf8(
                                    "https://lager.solbrekk.no/s\u00f8k?q=\u00e6\u00f8\u00e5")
                             << 4;
    QTest::newRow("long") << "http://192.168.1.20:8080/" + QString(400, 'x') << 2;
}

void QrCodePictureTest::readsBackAsTheText() {
    QFETCH(QString, text);
    QFETCH(int, moduleSize);
    const QImage picture = QrCodePicture(text, moduleSize);
    QVERIFY(!picture.isNull());
    const QString read = DecodeQrCode(picture);
    // A null result from DecodeQrCode means no decoder was found, not that decoding failed.
    if (read.isNull()) QSKIP("zbarimg is not installed");
    QCOMPARE(read, text);
}

void QrCodePictureTest::nothingToEncodeGivesNoPicture_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("moduleSize");
    QTest::newRow("empty") << QString() << 4;
    // 8000 characters is beyond what any symbol holds, so a null image is expected, not a
    // truncated picture.
    QTest::newRow("too long for any symbol") << QString(8000, 'x') << 4;
    QTest::newRow("no module size") << "http://10.0.0.7/" << 0;
}

void QrCodePictureTest::nothingToEncodeGivesNoPicture() {
    QFETCH(QString, text);
    QFETCH(int, moduleSize);
    QVERIFY(QrCodePicture(text, moduleSize).isNull());
}

void QrCodePictureTest::quietZoneAndModuleSize() {
    // A short text fits the smallest symbol, 21 modules, plus four white modules each side.
    const QImage picture = QrCodePicture("http://a/", 5);
    // (21 + 8) * 5 = 145 pixels on each side.
    QCOMPARE(picture.size(), QSize((21 + 8) * 5, (21 + 8) * 5));
    // Walks the diagonals of 20 pixels, that is 4 modules of 5, from the top-left and top-right
    // corners, which must all be white.
    for (int i = 0; i < 4 * 5; ++i) {
        QCOMPARE(picture.pixelColor(i, i), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(picture.width() - 1 - i, i), QColor(Qt::white));
    }
    // The finder pattern's corner module is black.
    QCOMPARE(picture.pixelColor(4 * 5, 4 * 5), QColor(Qt::black));
}

QTEST_MAIN(QrCodePictureTest)
#include "QrCodePictureTest.moc"
