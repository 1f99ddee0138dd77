#include "kit/HUDBackground.h"

#include "kit/Theme.h"

#include <QCoreApplication>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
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

    // The scan lines never overlap, so filling them one by one gives what one path would, faster.
    const QColor scan = QColor::fromRgbF(1, 1, 1, 0.012f);
    for (qreal y = 0; y <= h; y += kScanStep)
        painter.fillRect(QRectF(0, y, w, 1), scan);
}

// The pictures in use, one per size and pixel ratio: every window, overlay and screen of the same size
// shares one. A window-sized picture can be larger than the shared pixmap cache, so it is kept here;
// the few most recent sizes stay.
QPixmap sharedPicture(const QSize& size, qreal dpr)
{
    struct Entry {
        QSize size;
        qreal dpr;
        QPixmap picture;
    };
    // Pictures must go while the application still exists.
    static QList<Entry> recent = [] {
        qAddPostRoutine([] { recent.clear(); });
        return QList<Entry>();
    }();
    constexpr int kKept = 3;
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (recent[i].size == size && recent[i].dpr == dpr) {
            if (i > 0)
                recent.move(i, 0);
            return recent.first().picture;
        }
    }
    recent.prepend({size, dpr, QPixmap::fromImage(HUDBackground::render(size, dpr))});
    while (recent.size() > kKept)
        recent.removeLast();
    return recent.first().picture;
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
    painter.drawPixmap(rect.topLeft(), sharedPicture(rect.size().toSize(), dpr));
}

QPixmap HUDBackground::picture(const QSize& size, qreal devicePixelRatio)
{
    return sharedPicture(size, devicePixelRatio);
}

void HUDBackground::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    if (m_picture.isNull() || m_picture.deviceIndependentSize().toSize() != size() ||
        m_picture.devicePixelRatio() != dpr)
        m_picture = sharedPicture(size(), dpr);
    // Only what needs repainting: a small update over the backdrop copies a small part.
    const QRect area = event->rect();
    painter.drawPixmap(area, m_picture, QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr));
}
