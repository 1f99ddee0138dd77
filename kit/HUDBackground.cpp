#include "kit/HUDBackground.h"

#include "kit/HoloCore.h"
#include "kit/Theme.h"

#include <QCoreApplication>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kGridStep = 48;
constexpr qreal kScanStep = 4;
constexpr qreal kGradientRadius = 1100;

constexpr int kFadingStep = 16;

void fillGradient(QPainter& painter, const QRectF& area, qreal w, qreal h)
{
    QRadialGradient gradient(QPointF(0.5 * w, 0.45 * h), kGradientRadius);
    gradient.setColorAt(0.0, QColor::fromRgbF(0.03f, 0.16f, 0.23f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.01f, 0.05f, 0.08f));
    gradient.setColorAt(1.0, QColor::fromRgbF(0.004f, 0.016f, 0.027f));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(area, gradient);
}

// The gradient of a backdrop of w × h, one pixel for every kFadingStep points each way.
QImage fadingGradient(qreal w, qreal h)
{
    static QSizeF drawnFor;
    static QImage picture;
    if (!picture.isNull() && drawnFor == QSizeF(w, h))
        return picture;
    drawnFor = QSizeF(w, h);
    picture = QImage(int(std::ceil(w / kFadingStep)), int(std::ceil(h / kFadingStep)), QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.scale(1.0 / kFadingStep, 1.0 / kFadingStep);
    fillGradient(painter, QRectF(QPointF(0, 0), QSizeF(picture.size()) * kFadingStep), w, h);
    return picture;
}

void drawGradient(QPainter& painter, const QRectF& area, qreal w, qreal h)
{
    if (painter.opacity() >= 1) {
        fillGradient(painter, area, w, h);
        return;
    }
    // The raster engine keeps a colour table for each gradient and opacity it fills (12 KiB each, up to
    // sixty, kept for the rest of the run): a fade would leave one for each of its steps. Fading, the
    // gradient comes from a small picture of it enlarged smoothly, within a level or two of the fill.
    const QImage picture = fadingGradient(w, h);
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(picture.size()) * kFadingStep), picture);
    painter.restore();
}

// How much of each of the `pixels` device pixels of one grid cell the cell's one-point lines cover (0 to
// 1): the line on the cell's near edge and the one on its far edge, which is the next cell's near edge.
QList<float> cellCoverage(qreal dpr, int pixels)
{
    QList<float> coverage(pixels, 0.0f);
    for (qreal at : {0.0, kGridStep}) {
        const qreal from = (at - 0.5) * dpr;
        const qreal to = (at + 0.5) * dpr;
        for (int pixel = std::max(0, int(std::floor(from))); pixel < std::min(pixels, int(std::ceil(to)));
             ++pixel) {
            const qreal covered = std::min<qreal>(to, pixel + 1) - std::max<qreal>(from, pixel);
            coverage[pixel] = float(std::min<qreal>(1, coverage[pixel] + covered));
        }
    }
    return coverage;
}

// One cell of the grid with its scan lines, to be tiled over the gradient from the backdrop's top left
// corner: the grid repeats every cell and the scan lines divide a cell evenly, so the tiles meet
// seamlessly, and the lines on the backdrop's far edges fall where the next cell would begin. Where two
// lines cross, their coverages add, as an antialiased stroke of both would.
QPixmap cellTile(qreal dpr)
{
    // Pixmaps must go while the application still exists.
    static QPixmap tile = [] {
        qAddPostRoutine([] { tile = QPixmap(); });
        return QPixmap();
    }();
    if (!tile.isNull() && tile.devicePixelRatio() == dpr)
        return tile;
    const int pixels = std::max(1, qRound(kGridStep * dpr));
    const QList<float> coverage = cellCoverage(dpr, pixels);
    const QColor ink = Theme::withOpacity(Theme::cyan(), 0.045);
    QImage cell(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels; ++y) {
        auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
        for (int x = 0; x < pixels; ++x) {
            const float alpha = float(ink.alphaF()) * std::min(1.0f, coverage[y] + coverage[x]);
            QColor color = ink;
            color.setAlphaF(alpha);
            line[x] = qPremultiply(color.rgba());
        }
    }
    cell.setDevicePixelRatio(pixels / kGridStep);
    {
        // The scan lines never overlap, so filling them one by one gives what one path would.
        QPainter painter(&cell);
        const QColor scan = QColor::fromRgbF(1, 1, 1, 0.012f);
        for (qreal y = 0; y < kGridStep; y += kScanStep)
            painter.fillRect(QRectF(0, y, kGridStep, 1), scan);
    }
    tile = QPixmap::fromImage(std::move(cell));
    tile.setDevicePixelRatio(dpr);
    return tile;
}

} // namespace

HUDBackground::HUDBackground(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HUDBackground::paint(QPainter& painter, const QRectF& rect)
{
    if (rect.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Drawn over the part of `rect` the painter may touch, not the whole of it: a small update stays small.
    QRectF area(QPointF(0, 0), rect.size());
    if (painter.hasClipping())
        area &= painter.clipBoundingRect().translated(-rect.topLeft());
    if (area.isEmpty())
        return;
    painter.save();
    painter.translate(rect.topLeft());
    drawGradient(painter, area, rect.width(), rect.height());
    painter.drawTiledPixmap(area, cellTile(dpr), area.topLeft());
    painter.restore();
}

QImage HUDBackground::render(const QSize& size, qreal devicePixelRatio)
{
    QImage image(size * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    if (size.isEmpty())
        return image;
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), size));
    return image;
}

void HUDBackground::paintEvent(QPaintEvent* event)
{
    // A core over the backdrop draws its part of it itself, with each of its frames.
    const QRegion region = event->region() - HoloCore::areaCoveredOver(this);
    if (region.isEmpty())
        return;
    QPainter painter(this);
    painter.setClipRegion(region);
    paint(painter, rect());
}
