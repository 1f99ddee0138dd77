/*
 * Draws a small bar chart from a list handed to setBars(), which stores it and asks for a repaint.
 * Painting splits the width evenly between the bars and takes their heights as given, without
 * scaling. Both size hints and the painting subtract or add the same glowPadding(), so the three
 * have to change together.
 */
#include "screens/WeekBars.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal kWeekBarsColumnSpacing = 10;
constexpr qreal kTextSpacing = 6;
constexpr qreal kWeekBarsGlowRadius = 5;

QFont weekBarsCaptionFont()
{
    return monoFont(9, 500);
}

} // namespace

WeekBars::WeekBars(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("weekBars"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WeekBars::setBars(const QList<TodoSpace::WeekBar>& bars)
{
    // An unchanged list costs no repaint. The size hints do not depend on the bars, so a new list
    // needs no new layout either.
    if (bars == m_bars)
        return;
    m_bars = bars;
    update();
}

int WeekBars::glowPadding()
{
    return Glow::margin(kWeekBarsGlowRadius);
}

QSize WeekBars::sizeHint() const
{
    // Seven columns of 24 and six gaps of 10 make 228, plus the padding on both sides.
    return QSize(7 * 24 + 6 * int(kWeekBarsColumnSpacing) + 2 * glowPadding(), kHeight + 2 * glowPadding());
}

QSize WeekBars::minimumSizeHint() const
{
    return QSize(2 * glowPadding(), sizeHint().height());
}

void WeekBars::paintEvent(QPaintEvent*)
{
    // Besides having nothing to draw, an empty list would make the column width below a division
    // by zero.
    if (m_bars.isEmpty())
        return;
    QPainter painter(this);
    const int pad = glowPadding();
    const QRectF chart = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    const QFontMetricsF metrics(weekBarsCaptionFont());
    const qreal caption = metrics.height();
    const qreal n = qreal(m_bars.size());
    const qreal columnWidth = (chart.width() - kWeekBarsColumnSpacing * (n - 1)) / n;
    // Columns sit on the bottom: the weekday at the foot, the bar above it, its count above the bar.
    const qreal weekdayTop = chart.bottom() - caption;
    // With a caption 12 high and the chart's bottom at 130, the weekday starts at 118 and bars end
    // at 112; a bar 50 high then starts at 62, and its count fills 44 to 56.
    const qreal barBottom = weekdayTop - kTextSpacing;
    painter.setFont(weekBarsCaptionFont());
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        const TodoSpace::WeekBar& bar = m_bars[i];
        const qreal left = chart.left() + qreal(i) * (columnWidth + kWeekBarsColumnSpacing);
        const QRectF barRect(left, barBottom - bar.height, columnWidth, bar.height);
        // Painted before the bar, so the solid bar covers the middle of the glow.
        if (bar.today) {
            const QSizeF size = barRect.size();
            Glow::paint(painter, barRect.topLeft(), size, kWeekBarsGlowRadius,
                        Theme::withOpacity(Theme::cyan(), 0.8), QStringLiteral("weekbar"),
                        [size](QPainter& shape) { shape.fillRect(QRectF(QPointF(), size), Qt::black); });
        }
        painter.fillRect(barRect, bar.today ? Theme::cyan() : Theme::withOpacity(Theme::cyan(), 0.45));
        painter.setPen(Theme::ink3());
        painter.drawText(QRectF(left, barRect.top() - kTextSpacing - caption, columnWidth, caption),
                         Qt::AlignHCenter | Qt::AlignVCenter, QString::number(bar.count));
        painter.drawText(QRectF(left, weekdayTop, columnWidth, caption), Qt::AlignHCenter | Qt::AlignVCenter,
                         bar.weekday);
    }
}
