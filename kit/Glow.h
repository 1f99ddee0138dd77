#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>

// Soft glows (a shadow of a colour and radius with no offset) as blurred images. Blurring is far too slow
// to repeat every paint, so each glow is kept in QPixmapCache under its key, size, radius, colour and
// pixel ratio, and is blurred again only when one of them changes. Wide glows are kept at half the
// resolution and drawn enlarged.
namespace Glow {

// Draws the glow of the shape that `drawShape` paints (with any opaque brush or pen) inside an area of
// `size` whose top-left corner is `origin`. The glow spreads beyond the area by margin(radius). With an
// empty `key` the glow is blurred for this paint only: for a shape whose size keeps changing (a growing
// bar), where every size would be kept once and never asked for again.
void paint(QPainter& painter, const QPointF& origin, const QSizeF& size, qreal radius, const QColor& color,
           const QString& key, const std::function<void(QPainter&)>& drawShape);

// How far a glow of `radius` reaches beyond its shape.
int margin(qreal radius);

// Gaussian blur of an ARGB32_Premultiplied image's alpha, then tinted with `color` (alpha included).
void blurAndTint(QImage& image, qreal deviceSigma, const QColor& color);

} // namespace Glow
