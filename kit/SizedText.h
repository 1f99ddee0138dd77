#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Text at the exact size its font was made with. Qt's font database rounds a font to whole pixels, so
// a half size (10.5) would be drawn at 11: such a font is drawn at a whole multiple of its size under a
// scale that brings it back. Fonts of whole sizes are drawn as they are.
namespace SizedText {

// Draws like QPainter::drawText(rect, flags, text) with `font`, in the painter's current pen.
void draw(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QFont& font);
// The advance width of `text` and the line height, at the font's exact size.
QSizeF size(const QFont& font, const QString& text);

} // namespace SizedText
