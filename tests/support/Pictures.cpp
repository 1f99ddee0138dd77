/*
 * Compares two pictures channel by channel and draws a fixed test pattern, the same pixels for the
 * same size and ratio.
 */
#include "tests/support/Pictures.h"

#include <algorithm>
#include <cstdlib>

int largestChannelDifference(const QImage& a, const QImage& b)
{
    // 256 is one above the largest difference two 8-bit channels can have, so a tolerance up to
    // 255 still rejects unequal sizes.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

QImage litPicture(const QSize& size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Premultiplied colours may not exceed alpha, so alpha takes the full level: x 10, y 2
            // gives 96, stored as 96, 48, 32, 96.
            const int level = (x * 7 + y * 13) % 256;
            line[x] = qRgba(level, level / 2, level / 3, level);
        }
    }
    return image;
}
