/*
 * Returns the texts of the QR codes zbar finds in an image, so that a test can compare what was
 * drawn with what was meant. The image becomes tightly packed gray pixels, which a scanner limited
 * to QR codes reads; an image without a code gives an empty list.
 */
#pragma once

#include <QImage>
#include <QStringList>
#include <zbar.h>

// Reads every QR code in `image` the way a phone's camera app would, through zbar.
inline QStringList decodeQrCodes(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(qsizetype(gray.width()) * gray.height());
    // QImage pads its rows to four bytes, while zbar expects exactly width bytes per row: of a 50
    // pixel row's 52 bytes, two are left out.
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());

    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    // ZBAR_NONE addresses every symbology, so this must come before QR codes are switched on.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* frame = zbar::zbar_image_create();
    zbar::zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(frame, unsigned(gray.width()), unsigned(gray.height()));
    zbar::zbar_image_set_data(frame, pixels.constData(), unsigned(pixels.size()), nullptr);

    QStringList found;
    if (zbar::zbar_scan_image(scanner, frame) > 0) {
        for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(frame); symbol;
             symbol = zbar::zbar_symbol_next(symbol))
            found << QString::fromUtf8(zbar::zbar_symbol_get_data(symbol),
                                       int(zbar::zbar_symbol_get_data_length(symbol)));
    }
    zbar::zbar_image_destroy(frame);
    zbar::zbar_image_scanner_destroy(scanner);
    return found;
}
