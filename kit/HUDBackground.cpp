#include "kit/HUDBackground.h"

#include "kit/Theme.h"

#include <QCoreApplication>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <future>
#include <latch>

namespace {

constexpr qreal kGridStep = 48;
constexpr qreal kScanStep = 4;
constexpr qreal kGradientRadius = 1100;
constexpr int kMinBandRows = 64;

void drawGradient(QPainter& painter, qreal w, qreal h)
{
    QRadialGradient gradient(QPointF(0.5 * w, 0.45 * h), kGradientRadius);
    gradient.setColorAt(0.0, QColor::fromRgbF(0.03f, 0.16f, 0.23f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.01f, 0.05f, 0.08f));
    gradient.setColorAt(1.0, QColor::fromRgbF(0.004f, 0.016f, 0.027f));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(QRectF(0, 0, w, h), gradient);
}

// How much of each pixel along one axis the grid's one-point lines cover (0 to 1). Both bounds are
// inclusive: an area a whole number of cells long gets a line on its far edge too.
QList<float> gridCoverage(qreal length, qreal dpr, int pixels)
{
    QList<float> coverage(pixels, 0.0f);
    for (qreal at = 0; at <= length; at += kGridStep) {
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

struct GridCoverage {
    QList<float> columns;
    QList<float> rows;
    QList<int> lineColumns; // the columns any vertical line touches
};

GridCoverage gridCoverage(const QImage& image, qreal w, qreal h)
{
    const qreal dpr = image.devicePixelRatio();
    GridCoverage grid{gridCoverage(w, dpr, image.width()), gridCoverage(h, dpr, image.height()), {}};
    for (int x = 0; x < image.width(); ++x) {
        if (grid.columns[x] > 0)
            grid.lineColumns.append(x);
    }
    return grid;
}

// The grid, blended straight into rows [first, end) of the picture with the coverage an antialiased
// stroke of the lines would give (where two lines cross, their sum, as the stroke's rasteriser adds
// them). Stroking the grid as a path costs tens of milliseconds at window size, and the picture is
// first needed for the window's first frame.
void blendGrid(QImage& image, const GridCoverage& grid, int first, int end)
{
    const QColor ink = Theme::withOpacity(Theme::cyan(), 0.045);
    const float alpha = float(ink.alphaF());
    const float red = float(ink.redF()) * 255;
    const float green = float(ink.greenF()) * 255;
    const float blue = float(ink.blueF()) * 255;
    const auto blend = [&](QRgb& pixel, float coverage) {
        const float a = alpha * coverage;
        const auto mix = [a](int under, float over) { return int(std::lround(over * a + under * (1 - a))); };
        pixel = qRgba(mix(qRed(pixel), red), mix(qGreen(pixel), green), mix(qBlue(pixel), blue),
                      mix(qAlpha(pixel), 255));
    };
    for (int y = first; y < end; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (grid.rows[y] > 0) {
            for (int x = 0; x < image.width(); ++x)
                blend(line[x], std::min(1.0f, grid.rows[y] + grid.columns[x]));
        } else {
            for (int x : grid.lineColumns)
                blend(line[x], grid.columns[x]);
        }
    }
}

// The scan lines of an area `w` by `h` that reach rows `top` to `bottom` (logical).
void drawScanLines(QPainter& painter, qreal w, qreal h, qreal top, qreal bottom)
{
    // The scan lines never overlap, so filling them one by one gives what one path would, faster.
    const QColor scan = QColor::fromRgbF(1, 1, 1, 0.012f);
    for (qreal y = std::max(0.0, std::floor(top / kScanStep) - 1) * kScanStep; y <= h && y < bottom;
         y += kScanStep)
        painter.fillRect(QRectF(0, y, w, 1), scan);
}

// The pictures in use, one per size and pixel ratio: every window, overlay and screen of the same size
// shares one. A window-sized picture can be larger than the shared pixmap cache, so it is kept here;
// the few most recent sizes stay. A picture asked for ahead (prepare) is drawn on a thread of its own
// and taken when it is first painted. Main thread only.
struct Picture {
    QSize size;
    qreal dpr;
    QPixmap picture;
    std::shared_future<QImage> drawing; // valid until the picture is taken
};

QList<Picture>& recentPictures()
{
    // Pictures must go while the application still exists.
    static QList<Picture> recent = [] {
        qAddPostRoutine([] { recent.clear(); });
        return QList<Picture>();
    }();
    return recent;
}

// The entry of `size` and `dpr`, moved to the front, or a new one at the front.
Picture& pictureEntry(const QSize& size, qreal dpr)
{
    constexpr int kKept = 3;
    QList<Picture>& recent = recentPictures();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (recent[i].size == size && recent[i].dpr == dpr) {
            if (i > 0)
                recent.move(i, 0);
            return recent.first();
        }
    }
    recent.prepend({size, dpr, {}, {}});
    while (recent.size() > kKept)
        recent.removeLast();
    return recent.first();
}

QPixmap sharedPicture(const QSize& size, qreal dpr)
{
    Picture& entry = pictureEntry(size, dpr);
    if (entry.picture.isNull()) {
        QImage image = entry.drawing.valid() ? entry.drawing.get() : HUDBackground::render(size, dpr);
        // With the drawing's hold on the pixels gone first, the picture takes them over, not a copy.
        entry.drawing = {};
        entry.picture = QPixmap::fromImage(std::move(image));
    }
    return entry.picture;
}

} // namespace

HUDBackground::HUDBackground(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage HUDBackground::render(const QSize& size, qreal devicePixelRatio, int bands)
{
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    if (size.isEmpty())
        return image;
    const qreal w = size.width();
    const qreal h = size.height();
    const GridCoverage grid = gridCoverage(image, w, h);

    // Every row depends only on its own position, so bands of rows are drawn at once on the pool's
    // threads; each band's painter is moved up by the band's first row, so each pixel gets the values
    // it would get in one pass. A window-sized picture is first needed for the window's first frame.
    QThreadPool* pool = QThreadPool::globalInstance();
    if (bands <= 0)
        bands = std::clamp(image.height() / kMinBandRows, 1, std::max(1, pool->maxThreadCount()));
    bands = std::min(bands, image.height());
    const auto drawBand = [&](int index) {
        const int first = int(qint64(image.height()) * index / bands);
        const int end = int(qint64(image.height()) * (index + 1) / bands);
        QImage band(image.scanLine(first), image.width(), end - first, image.bytesPerLine(), image.format());
        band.setDevicePixelRatio(devicePixelRatio);
        band.fill(Qt::black);
        const qreal top = first / devicePixelRatio;
        {
            QPainter painter(&band);
            painter.translate(0, -top);
            drawGradient(painter, w, h);
        }
        blendGrid(image, grid, first, end);
        QPainter painter(&band);
        painter.translate(0, -top);
        drawScanLines(painter, w, h, top, end / devicePixelRatio);
    };
    // Every band but the first counts down once drawn, here or on the pool.
    std::latch done(bands - 1);
    for (int index = 1; index < bands; ++index) {
        const auto draw = [&drawBand, &done, index] {
            drawBand(index);
            done.count_down();
        };
        if (!pool->tryStart(draw))
            draw();
    }
    drawBand(0);
    done.wait();
    // Every pixel is opaque: said so, the picture is copied onto the window rather than blended.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

void HUDBackground::paint(QPainter& painter, const QRectF& rect)
{
    if (rect.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(rect.topLeft(), sharedPicture(rect.size().toSize(), dpr));
}

void HUDBackground::prepare(const QSize& size, qreal devicePixelRatio)
{
    if (size.isEmpty())
        return;
    Picture& entry = pictureEntry(size, devicePixelRatio);
    if (entry.picture.isNull() && !entry.drawing.valid())
        entry.drawing =
            std::async(std::launch::async, &HUDBackground::render, size, devicePixelRatio, 0).share();
}

QPixmap HUDBackground::picture(const QSize& size, qreal devicePixelRatio)
{
    return sharedPicture(size, devicePixelRatio);
}

void HUDBackground::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Laid out before its first frame: the picture is drawn meanwhile.
    if (!m_painted)
        prepare(size(), devicePixelRatioF());
}

void HUDBackground::paintEvent(QPaintEvent* event)
{
    m_painted = true;
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    if (m_picture.isNull() || m_picture.deviceIndependentSize().toSize() != size() ||
        m_picture.devicePixelRatio() != dpr)
        m_picture = sharedPicture(size(), dpr);
    // Only what needs repainting: a small update over the backdrop copies a small part.
    const QRect area = event->rect();
    painter.drawPixmap(area, m_picture, QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr));
}
