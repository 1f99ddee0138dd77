/*
 * Draws a score as a round gauge whose numbers come from ScoreDialReading: setValue stores the
 * score and asks for a repaint, and paintEvent then reads arcEnd for the arc and figure for the
 * text. Painting goes from back to front: track, glow, arc, then figure and caption. Positions on
 * the circle are shares of a turn until arc makes Qt's degrees of them.
 */
#include "screens/ScoreDial.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/Theme.h"
#include "screens/logic/ScoreDialReading.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kScoreDialLineWidth = 4;
constexpr qreal kScoreDialGlowRadius = 6;

// The part of the circle in `frame` from `from` to `to`, as shares of a turn that starts at the
// bottom and runs clockwise (up the left side first).
QPainterPath arc(const QRectF& frame, double from, double to)
{
    // Qt's angles run counter-clockwise from three o'clock; the bottom is -90 degrees.
    const qreal start = -90.0 - from * 360.0;
    // Negative, so the arc runs clockwise. From 0.25 to 0.75 gives a start of -180 and a sweep of
    // -180: from nine o'clock over the top to three o'clock.
    const qreal sweep = -(to - from) * 360.0;
    QPainterPath path;
    path.arcMoveTo(frame, start);
    path.arcTo(frame, start, sweep);
    return path;
}

} // namespace

ScoreDial::ScoreDial(const QString& label, QWidget* parent) : QWidget(parent), m_label(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ScoreDial::setValue(std::optional<qint64> value)
{
    // No score and a score of 0 compare as different, so going from one to the other repaints.
    if (value == m_value)
        return;
    m_value = value;
    update();
}

QString ScoreDial::figure() const
{
    return ScoreDialReading::figure(m_value);
}

double ScoreDial::arcEnd() const
{
    return ScoreDialReading::arcEnd(m_value);
}

int ScoreDial::glowPadding()
{
    // Half of the 4-wide stroke lies outside the circle, so 2 is added to the glow's margin.
    return Glow::margin(kScoreDialGlowRadius) + int(kScoreDialLineWidth / 2);
}

QSize ScoreDial::sizeHint() const
{
    return QSize(kFrame + 2 * glowPadding(), kFrame + 2 * glowPadding());
}

void ScoreDial::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame((width() - kFrame) / 2.0, (height() - kFrame) / 2.0, kFrame, kFrame);
    QPen pen(Theme::withOpacity(Theme::cyan(), 0.15), kScoreDialLineWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc(frame, ScoreDialReading::kTrackStart, ScoreDialReading::kTrackEnd));

    const double end = arcEnd();
    if (end > ScoreDialReading::kTrackStart) {
        // The glow is drawn from the arc in a frame of its own that leaves room for the stroke.
        const qreal half = kScoreDialLineWidth / 2;
        // This frame starts 2 in from the glow's corner, and the glow is placed 2 up and left of
        // the gauge; the shifts cancel, so the glow lies exactly under the arc.
        const QRectF local(half, half, kFrame, kFrame);
        const QPainterPath shape = arc(local, ScoreDialReading::kTrackStart, end);
        // The key holds the arc's end to four decimals, such as scoredial.0.5000; the end is all
        // that varies in the shape.
        Glow::paint(painter, frame.topLeft() - QPointF(half, half),
                    QSizeF(kFrame + kScoreDialLineWidth, kFrame + kScoreDialLineWidth), kScoreDialGlowRadius,
                    Theme::withOpacity(Theme::cyan(), 0.8),
                    QStringLiteral("scoredial.%1").arg(end, 0, 'f', 4), [&shape](QPainter& glow) {
                        glow.setRenderHint(QPainter::Antialiasing);
                        glow.strokePath(shape,
                                        QPen(Qt::black, kScoreDialLineWidth, Qt::SolidLine, Qt::RoundCap));
                    });
        pen.setColor(Theme::cyan());
        painter.setPen(pen);
        painter.drawPath(arc(frame, ScoreDialReading::kTrackStart, end));
    }

    const QFont figureFont = displayFont(QStringLiteral("Rajdhani-SemiBold"), 26);
    const QFont labelFont = withTracking(monoFont(8, 500), 1.2);
    const QFontMetricsF figureMetrics(figureFont);
    const QFontMetricsF labelMetrics(labelFont);
    // Figure, a gap of 2 and caption are centred as one block, so the figure itself sits above the
    // gauge's middle.
    const qreal blockHeight = figureMetrics.height() + 2 + labelMetrics.height();
    const qreal top = frame.center().y() - blockHeight / 2;
    painter.setFont(figureFont);
    painter.setPen(Theme::ink());
    painter.drawText(QRectF(frame.left(), top, kFrame, figureMetrics.height()), Qt::AlignCenter, figure());
    painter.setFont(labelFont);
    painter.setPen(Theme::ink3());
    painter.drawText(
        QRectF(frame.left() - 10, top + figureMetrics.height() + 2, kFrame + 20, labelMetrics.height()),
        Qt::AlignCenter, m_label.toUpper());
}
