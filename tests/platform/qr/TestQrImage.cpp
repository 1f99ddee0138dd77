/*
 * Draws QR codes with qrImage() and checks them in two ways: zbar, an independent reader, decodes
 * them back to the text, and a pixel-by-pixel pass verifies size, colours and margin. decodeAll()
 * copies an image into the plain grey buffer zbar expects and returns the contents of every code
 * found. A last group of inputs that can't be drawn has to give a null image.
 */
#include "platform/qr/QrImage.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <zbar.h>

namespace {

// Every QR code zbar finds in the image, as the bytes they carry.
QList<QByteArray> decodeAll(const QImage& image)
{
    using namespace zbar; // its C interface is wrapped in a namespace when included from C++
    // One byte of brightness per pixel, which is the layout the Y800 format below promises zbar.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    // QImage pads its rows to a multiple of four bytes, but zbar expects them back to back. A
    // 33-pixel row occupies 36 bytes, so copying the image in one piece would shift each following
    // row by 3.
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // First switches every kind of code off, then QR on again; in the reverse order nothing would
    // be enabled.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(gray.width()), unsigned(gray.height()));
    // With no cleanup handler zbar borrows the buffer, so `pixels` keeps ownership and has to
    // outlive the image.
    zbar_image_set_data(zimage, pixels.constData(), unsigned(pixels.size()), nullptr);

    QList<QByteArray> found;
    // The result is the number of symbols, 0 for none and negative on failure; the last two both
    // leave the list empty.
    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(zimage); symbol;
             symbol = zbar_symbol_next(symbol))
            found.append(QByteArray(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol))));
    }
    // The symbols belong to this image, so their bytes were copied out before it goes.
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}

} // namespace

class TestQrImage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void decodesBackToTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");
        QTest::newRow("pairing link") << QStringLiteral("quorvel://pair/ABCDEFGH") << 10;
        QTest::newRow("one pixel a module") << QStringLiteral("quorvel://pair/ABCDEFGH") << 1;
        QTest::newRow("long text") << QStringLiteral("quorvel://pair/").append(QString(300, QLatin1Char('Z')))
                                   << 3;
    }

    void decodesBackToTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, scale);
        const QImage image = qrImage(text, scale);
        QVERIFY(!image.isNull());
        // Only the "pairing link" row, with 23 characters at scale 10, leaves a picture to look
        // at.
        if (scale == 10 && text.size() < 30)
            image.save(testOutputPath(QStringLiteral("pairing-qr.png")));
        // Comparing whole lists also rejects a second code or a repeated one.
        QCOMPARE(decodeAll(image), QList<QByteArray>{text.toUtf8()});
    }

    // The module count tells the error-correction level apart: 15 bytes fit a 21-module code at level
    // L but need 25 modules at level M.
    void blackModulesOnWhiteInsideAQuietZone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modules");
        QTest::newRow("pairing link") << QStringLiteral("quorvel://pair/ABCDEFGH") << 25;
        // This row and the next sit on either side of a boundary: at level M a 21-module code
        // holds 14 bytes, so the fifteenth forces 25 modules.
        QTest::newRow("fifteen bytes") << QStringLiteral("quorvel://pair/") << 25;
        QTest::newRow("fourteen bytes") << QStringLiteral("quorvel://pair") << 21;
    }

    void blackModulesOnWhiteInsideAQuietZone()
    {
        QFETCH(QString, text);
        QFETCH(int, modules);
        const int scale = 10;
        // The margin is four modules wide on every side, which is where the 8 in the size comes
        // from: 25 modules at scale 10 give (25 + 8) * 10 = 330 pixels.
        const int quietZone = 4 * scale;
        const QImage image = qrImage(text, scale);
        QCOMPARE(image.size(), QSize((modules + 8) * scale, (modules + 8) * scale));

        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const bool inQuietZone = x < quietZone || y < quietZone || x >= image.width() - quietZone ||
                                         y >= image.height() - quietZone;
                if (inQuietZone)
                    QVERIFY2(pixel == qRgb(255, 255, 255), "the quiet zone is white");
                else
                    QVERIFY2(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255), "only black or white");
            }
        }
        // The finder pattern's dark corner sits right inside the quiet zone, a whole module wide.
        QCOMPARE(image.pixel(quietZone, quietZone), qRgb(0, 0, 0));
        // Together with the pixel above this covers opposite corners of the first module, (40, 40)
        // and (49, 49); a shifted margin or a wrong scale would miss one.
        QCOMPARE(image.pixel(quietZone + scale - 1, quietZone + scale - 1), qRgb(0, 0, 0));
    }

    void givesNoImageWhenItCannot_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");
        // The largest QR code holds 2953 bytes even at the lowest error-correction level.
        QTest::newRow("too long for any QR code") << QString(3000, QLatin1Char('x')) << 10;
        QTest::newRow("no pixels") << QStringLiteral("quorvel://pair/ABCDEFGH") << 0;
        // The 33 modules including the margin would make an image 33 million pixels wide and high.
        QTest::newRow("absurd scale") << QStringLiteral("quorvel://pair/ABCDEFGH") << 1'000'000;
    }

    void givesNoImageWhenItCannot()
    {
        QFETCH(QString, text);
        QFETCH(int, scale);
        QVERIFY(qrImage(text, scale).isNull());
    }
};

QTEST_GUILESS_MAIN(TestQrImage)
#include "TestQrImage.moc"
