#include "kit/Glow.h"

#include <QPixmapCache>
#include <cmath>
#include <vector>

namespace {

// The blur radius in device pixels from which a glow is kept at half resolution.
constexpr qreal kHalfResolutionRadius = 8;

// Three box blurs in a row come within a few percent of a Gaussian at a fraction of its cost.
std::vector<int> boxSizesForGauss(double sigma, int passes)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double mIdeal =
        (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
        (-4.0 * lower - 4.0);
    const int m = int(std::lround(mIdeal));
    std::vector<int> sizes;
    for (int i = 0; i < passes; ++i)
        sizes.push_back(i < m ? lower : upper);
    return sizes;
}

// One box pass along lines of `count` values spaced `stride` apart; `scratch` holds one line.
void boxPass(float* data, int lines, int count, int lineStride, int stride, int radius,
             std::vector<float>& scratch)
{
    if (radius <= 0)
        return;
    scratch.resize(size_t(count));
    const float scale = 1.0f / float(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        float* values = data + size_t(line) * size_t(lineStride);
        for (int i = 0; i < count; ++i)
            scratch[size_t(i)] = values[size_t(i) * size_t(stride)];
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < count) ? scratch[size_t(i)] : 0.0f;
        for (int i = 0; i < count; ++i) {
            values[size_t(i) * size_t(stride)] = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= scratch[size_t(out)];
            if (in < count)
                sum += scratch[size_t(in)];
        }
    }
}

} // namespace

int Glow::margin(qreal radius)
{
    return int(std::ceil(radius * 1.5)) + 2;
}

void Glow::blurAndTint(QImage& image, qreal deviceSigma, const QColor& color)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<float> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * size_t(w) + size_t(x)] = float(qAlpha(line[x])) / 255.0f;
    }
    if (deviceSigma > 0.0) {
        std::vector<float> scratch;
        for (int size : boxSizesForGauss(deviceSigma, 3)) {
            const int radius = (size - 1) / 2;
            boxPass(alpha.data(), h, w, w, 1, radius, scratch);
            boxPass(alpha.data(), w, h, 1, w, radius, scratch);
        }
    }
    const float r = float(color.redF()), g = float(color.greenF()), b = float(color.blueF()),
                a = float(color.alphaF());
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float coverage = qBound(0.0f, alpha[size_t(y) * size_t(w) + size_t(x)], 1.0f) * a;
            line[x] = qRgba(int(std::lround(r * coverage * 255)), int(std::lround(g * coverage * 255)),
                            int(std::lround(b * coverage * 255)), int(std::lround(coverage * 255)));
        }
    }
}

void Glow::paint(QPainter& painter, const QPointF& origin, const QSizeF& size, qreal radius,
                 const QColor& color, const QString& key, const std::function<void(QPainter&)>& drawShape)
{
    if (radius <= 0 || color.alpha() == 0 || size.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int spread = margin(radius);
    // A wide glow has no detail that half as many pixels each way would lose once drawn enlarged
    // smoothly: it is kept and blurred at half the resolution, a quarter of the memory and the work.
    const qreal ratio = radius * dpr >= kHalfResolutionRadius ? dpr / 2 : dpr;
    QRectF area(origin - QPointF(spread, spread), size + QSizeF(2 * spread, 2 * spread));
    // Only the part that can show is blurred: a shape far larger than the device (a huge text) never
    // makes an image larger than the device itself, plus the glow's own spread.
    if (painter.device() && painter.worldTransform().isInvertible()) {
        const QRectF device(0, 0, painter.device()->width(), painter.device()->height());
        area &=
            painter.worldTransform().inverted().mapRect(device).adjusted(-spread, -spread, spread, spread);
        if (area.isEmpty())
            return;
    }
    const QString cacheKey = QStringLiteral("quorvel.glow.%1.%2x%3.%4.%5.%6.%7,%8,%9x%10")
                                 .arg(key)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(radius)
                                 .arg(color.rgba(), 0, 16)
                                 .arg(dpr)
                                 .arg(area.x() - origin.x())
                                 .arg(area.y() - origin.y())
                                 .arg(area.width())
                                 .arg(area.height());
    QPixmap glow;
    if (key.isEmpty() || !QPixmapCache::find(cacheKey, &glow)) {
        QImage image((area.size() * ratio).toSize().expandedTo(QSize(1, 1)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter shape(&image);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.scale(ratio, ratio);
            shape.translate(origin - area.topLeft());
            drawShape(shape);
        }
        // A glow's radius is its blur radius; the Gaussian's deviation is half of it.
        blurAndTint(image, radius / 2.0 * ratio, color);
        glow = QPixmap::fromImage(std::move(image));
        glow.setDevicePixelRatio(ratio);
        if (!key.isEmpty())
            QPixmapCache::insert(cacheKey, glow);
    }
    if (ratio == dpr) {
        painter.drawPixmap(area.topLeft(), glow);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(area, glow, QRectF(QPointF(0, 0), area.size() * ratio));
    painter.restore();
}
