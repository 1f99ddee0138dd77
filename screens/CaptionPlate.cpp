/*
 * Spreads the caption's rectangle and passes Glow::paint a pill of that size, with the backdrop's
 * colour at 0.7 opacity.
 */
#include "screens/CaptionPlate.h"

#include "kit/Glow.h"
#include "kit/Theme.h"

#include <QPainter>

namespace {

constexpr qreal kPlateRadius = 7;
constexpr int kPlateSpreadX = 10;
constexpr int kPlateSpreadY = 2;

} // namespace

void paintCaptionPlate(QPainter& painter, const QRect& caption)
{
    // A 60 by 14 caption gets an 80 by 18 plate.
    const QRect plate = caption.adjusted(-kPlateSpreadX, -kPlateSpreadY, kPlateSpreadX, kPlateSpreadY);
    Glow::paint(painter, plate.topLeft(), plate.size(), kPlateRadius, Theme::withOpacity(Theme::bg(), 0.7),
                QStringLiteral("life-core.plate"), [size = plate.size()](QPainter& shape) {
                    shape.setPen(Qt::NoPen);
                    shape.setBrush(Qt::black);
                    // Drawn from the origin, since the plate's position is passed separately.
                    shape.drawRoundedRect(QRectF(QPointF(), size), size.height() / 2.0, size.height() / 2.0);
                });
}
