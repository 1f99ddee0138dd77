/*
 * Draws a list of scores as a glowing line with a dot at its end. setValues keeps the list and
 * asks for a repaint; paintEvent has ScoreCard turn it into points for the size of area(), then
 * paints glow, line and dot in that order. The size hints and area() share bleed(), so the margin
 * stays the same in both.
 */
#include "screens/Sparkline.h"

#include "kit/Glow.h"
#include "kit/Theme.h"
#include "screens/logic/ScoreCard.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kSparklineLineWidth = 1.5;
constexpr qreal kSparklineGlowRadius = 4;
constexpr qreal kSparklineDot = 5;

} // namespace

Sparkline::Sparkline(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Sparkline::setValues(const QList<qint64>& values)
{
    if (values == m_values)
        return;
    m_values = values;
    update();
}

int Sparkline::bleed()
{
    // The dot reaches half its width past the last point; the glow's faint rim may be cut.
    return int(kSparklineGlowRadius) + 2;
}

QRectF Sparkline::area() const
{
    return QRectF(rect()).adjusted(bleed(), bleed(), -bleed(), -bleed());
}

QSize Sparkline::sizeHint() const
{
    // With a bleed of 4 + 2 = 6 this is 132 by 56, leaving a line area of 120 by 44.
    return QSize(120 + 2 * bleed(), kHeight + 2 * bleed());
}

QSize Sparkline::minimumSizeHint() const
{
    return QSize(2 * bleed() + 10, kHeight + 2 * bleed());
}

void Sparkline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = this->area();
    const QList<QPointF> points = ScoreCard::sparklinePoints(m_values, area.size());
    // Returning here also keeps first() and last() below from being called on an empty list.
    if (points.isEmpty()) {
        painter.fillRect(QRectF(area.left(), area.center().y() - 0.5, area.width(), 1),
                         Theme::withOpacity(Theme::cyan(), 0.15));
        return;
    }

    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    QPen pen(Theme::cyan(), kSparklineLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setMiterLimit(10);

    // The dots keep lists apart: 1, 0 gives sparkline.1.0 and 10 gives sparkline.10.
    QStringList key{QStringLiteral("sparkline")};
    for (qint64 value : m_values)
        key << QString::number(value);
    Glow::paint(painter, area.topLeft(), area.size(), kSparklineGlowRadius,
                Theme::withOpacity(Theme::cyan(), 0.8), key.join(QLatin1Char('.')),
                [&path, &pen](QPainter& shape) {
                    QPen black = pen;
                    black.setColor(Qt::black);
                    shape.strokePath(path, black);
                });

    // The points count from the area's corner. The glow was given that corner as its origin, so
    // the painter is moved only now; sooner would shift the glow twice.
    painter.translate(area.topLeft());
    painter.strokePath(path, pen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::cyan());
    painter.drawEllipse(points.last(), kSparklineDot / 2, kSparklineDot / 2);
}
