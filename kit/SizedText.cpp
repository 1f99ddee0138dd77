/*
 * Draws and measures text at fractional pixel sizes by working with an enlarged font and scaling
 * the result back. Both functions choose the same multiple, so measured and drawn extents agree.
 */
#include "kit/SizedText.h"

#include "kit/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

// The smallest whole multiple that makes the size whole (2 for halves); 1 for whole sizes.
int multipleFor(qreal size)
{
    // 10.5 gives 2 (21 pixels) and 10.25 gives 4 (41 pixels). A size that none makes whole also
    // gets 4 and is rounded in enlarged().
    for (int k = 1; k <= 4; ++k) {
        if (std::abs(size * k - std::round(size * k)) < 1e-6)
            return k;
    }
    return 4;
}

QFont enlarged(const QFont& font, qreal size, int k)
{
    QFont big(font);
    big.setPixelSize(int(std::lround(size * k)));
    // Absolute spacing is in pixels and must grow with the font; percentage spacing scales by
    // itself.
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        big.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * k);
    return big;
}

} // namespace

namespace SizedText {

void draw(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QFont& font)
{
    const qreal fontSize = logicalFontSize(font);
    const int k = multipleFor(fontSize);
    if (k == 1) {
        painter.setFont(font);
        painter.drawText(rect, flags, text);
        return;
    }
    painter.save();
    painter.setFont(enlarged(font, fontSize, k));
    painter.scale(1.0 / k, 1.0 / k);
    // The rectangle is enlarged to cancel the painter's scale.
    painter.drawText(QRectF(rect.topLeft() * k, rect.size() * k), flags, text);
    painter.restore();
}

QSizeF size(const QFont& font, const QString& text)
{
    const qreal fontSize = logicalFontSize(font);
    const int k = multipleFor(fontSize);
    const QFontMetricsF metrics(k == 1 ? font : enlarged(font, fontSize, k));
    return QSizeF(metrics.horizontalAdvance(text), metrics.height()) / k;
}

} // namespace SizedText
