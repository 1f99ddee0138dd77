#include "platform/qr/QrImage.h"

#include <algorithm>
#include <memory>
#include <qrencode.h>

namespace {

constexpr int kQuietZoneModules = 4;
// Far beyond any screen, and small enough that the side in pixels cannot overflow.
constexpr int kMaxScale = 100;

} // namespace

QImage qrImage(const QString& text, int scale)
{
    if (scale < 1 || scale > kMaxScale)
        return {};
    const QByteArray bytes = text.toUtf8();
    // Byte mode over the raw bytes, like a scanner expects for a link; no mode guessing.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};

    const int modules = code->width;
    const int side = (modules + 2 * kQuietZoneModules) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            // Bit 0 of each byte says whether the module is dark.
            if (!(code->data[row * modules + column] & 1))
                continue;
            const int top = (row + kQuietZoneModules) * scale;
            const int left = (column + kQuietZoneModules) * scale;
            for (int y = top; y < top + scale; ++y)
                std::fill_n(image.scanLine(y) + left, scale, uchar(0));
        }
    }
    return image;
}
