/*
 * Paints a ring with a check mark, first as the source of a glow and then in cyan on top. Both
 * passes use drawMark(), so glow and mark cannot drift apart in shape. The size hint reserves room
 * for the glow around the mark.
 */
#include "assistant/sheets/PairedBadge.h"

#include "kit/Glow.h"
#include "kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kSide = 60;
constexpr qreal kStroke = 4.5;
constexpr qreal kGlowRadius = 14;
constexpr int kPairedBadgePadding = 14;

// Draws with its top left corner at (0, 0); placing the mark is the caller's task.
void drawMark(QPainter& painter, const QColor& color)
{
    QPen pen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the ellipse is inset by half the stroke: from 2.25 to 57.75,
    // which puts the outer edge at exactly 0 and 60.
    const qreal half = kStroke / 2;
    painter.drawEllipse(QRectF(half, half, kSide - kStroke, kSide - kStroke));
    QPainterPath check;
    check.moveTo(kSide * 0.29, kSide * 0.52);
    check.lineTo(kSide * 0.44, kSide * 0.66);
    check.lineTo(kSide * 0.71, kSide * 0.36);
    painter.drawPath(check);
}

} // namespace

PairedBadge::PairedBadge(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int PairedBadge::glowPadding()
{
    return kPairedBadgePadding;
}

QSize PairedBadge::sizeHint() const
{
    // 60 + 2 * 14 gives a widget 88 wide and high, in which paintEvent() puts the mark at (14,
    // 14).
    return QSize(int(kSide) + 2 * kPairedBadgePadding, int(kSide) + 2 * kPairedBadgePadding);
}

void PairedBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF origin((width() - kSide) / 2, (height() - kSide) / 2);
    // The glow is given the origin as an argument, so the painter is translated only afterwards,
    // for the mark itself.
    Glow::paint(painter, origin, QSizeF(kSide, kSide), kGlowRadius, Theme::withOpacity(Theme::cyan(), 0.8),
                QStringLiteral("paired-badge"), [](QPainter& shape) { drawMark(shape, Qt::black); });
    painter.translate(origin);
    drawMark(painter, Theme::cyan());
}
