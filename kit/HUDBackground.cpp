#include "kit/HUDBackground.h"

#include "kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>

namespace {

constexpr qreal kGridStep = 48;
constexpr qreal kScanStep = 4;
constexpr qreal kGradientRadius = 1100;

void drawBackdrop(QPainter& painter, qreal w, qreal h)
{
    QRadialGradient gradient(QPointF(0.5 * w, 0.45 * h), kGradientRadius);
    gradient.setColorAt(0.0, QColor::fromRgbF(0.03f, 0.16f, 0.23f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.01f, 0.05f, 0.08f));
    gradient.setColorAt(1.0, QColor::fromRgbF(0.004f, 0.016f, 0.027f));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(QRectF(0, 0, w, h), gradient);

    // Both bounds are inclusive: an area a whole number of cells wide gets a line on its far edge too.
    QPainterPath grid;
    for (qreal x = 0; x <= w; x += kGridStep) {
        grid.moveTo(x, 0);
        grid.lineTo(x, h);
    }
    for (qreal y = 0; y <= h; y += kGridStep) {
        grid.moveTo(0, y);
        grid.lineTo(w, y);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(grid, QPen(Theme::withOpacity(Theme::cyan(), 0.045), 1));

    QPainterPath scanLines;
    scanLines.setFillRule(Qt::WindingFill);
    for (qreal y = 0; y <= h; y += kScanStep)
        scanLines.addRect(0, y, w, 1);
    painter.fillPath(scanLines, QColor::fromRgbF(1, 1, 1, 0.012f));
}

} // namespace

HUDBackground::HUDBackground(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage HUDBackground::render(const QSize& size, qreal devicePixelRatio)
{
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::black);
    if (!size.isEmpty()) {
        QPainter painter(&image);
        drawBackdrop(painter, size.width(), size.height());
    }
    return image;
}

void HUDBackground::paint(QPainter& painter, const QRectF& rect)
{
    if (rect.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize size = rect.size().toSize();
    const QString key =
        QStringLiteral("quorvel.hudbackground.%1x%2.%3").arg(size.width()).arg(size.height()).arg(dpr);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap::fromImage(render(size, dpr));
        QPixmapCache::insert(key, picture);
    }
    painter.drawPixmap(rect.topLeft(), picture);
}

void HUDBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    if (m_picture.isNull() || m_picture.deviceIndependentSize().toSize() != size() ||
        m_picture.devicePixelRatio() != dpr)
        m_picture = QPixmap::fromImage(render(size(), dpr));
    painter.drawPixmap(0, 0, m_picture);
}
