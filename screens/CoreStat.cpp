/*
 * Measures and paints a figure with its caption underneath, inside a margin kept free for the
 * glow. The size hint, the caption's box and the painting use the same text widths, line heights
 * and margin, so a change to one has to be made in the others or the text leaves its place. A new
 * figure changes the size as well as the picture, while the caption's plate changes only the
 * picture.
 */
#include "screens/CoreStat.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/Theme.h"
#include "screens/CaptionPlate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr qreal kCoreStatGlowRadius = 10;
constexpr qreal kCoreStatSpacing = 4;

qreal textWidth(const QFont& font, const QString& text)
{
    // Letter spacing follows the last character too; it is not part of what shows.
    const qreal trailing = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    // An empty text has no advance, so taking off a spacing of 1.6 would give -1.6; the lower
    // bound keeps it at 0.
    return std::max<qreal>(0, QFontMetricsF(font).horizontalAdvance(text) - trailing);
}

} // namespace

CoreStat::CoreStat(const QString& value, const QString& label, const QColor& color, bool trailing,
                   QWidget* parent)
    : QWidget(parent), m_value(value), m_label(label), m_color(color), m_trailing(trailing),
      m_valueFont(displayFont(QStringLiteral("Rajdhani-SemiBold"), 30)),
      m_labelFont(withTracking(monoFont(9.5, 500), 1.6))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CoreStat::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    // The size policy is fixed to sizeHint(), which depends on the figure: without this a longer
    // one would be painted into the old width.
    updateGeometry();
    update();
}

void CoreStat::setCaptionPlate(bool plate)
{
    if (plate == m_captionPlate)
        return;
    m_captionPlate = plate;
    update();
}

int CoreStat::glowPadding()
{
    // The faint outer rim of the blur may be clipped; the part that shows fits in one radius and a half.
    return int(std::ceil(kCoreStatGlowRadius * 1.5));
}

QSize CoreStat::sizeHint() const
{
    const qreal width = std::max(textWidth(m_valueFont, m_value), textWidth(m_labelFont, m_label.toUpper()));
    const qreal height =
        QFontMetricsF(m_valueFont).height() + kCoreStatSpacing + QFontMetricsF(m_labelFont).height();
    const int pad = glowPadding();
    // Rounded up so no fraction of a pixel is cut off. The padding is ceil(10 * 1.5) = 15 a side,
    // so a text 41.2 wide asks for 42 + 30 = 72.
    return QSize(int(std::ceil(width)) + 2 * pad, int(std::ceil(height)) + 2 * pad);
}

QRectF CoreStat::labelBox() const
{
    const qreal width = textWidth(m_labelFont, m_label.toUpper());
    const QRectF inner =
        QRectF(rect()).adjusted(glowPadding(), glowPadding(), -glowPadding(), -glowPadding());
    const qreal top = inner.top() + QFontMetricsF(m_valueFont).height() + kCoreStatSpacing;
    return QRectF(m_trailing ? inner.right() - width : inner.left(), top, width,
                  QFontMetricsF(m_labelFont).height());
}

QRect CoreStat::labelRect() const
{
    return labelBox().toAlignedRect();
}

void CoreStat::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner =
        QRectF(rect()).adjusted(glowPadding(), glowPadding(), -glowPadding(), -glowPadding());
    const QFontMetricsF valueMetrics(m_valueFont);
    const qreal valueWidth = textWidth(m_valueFont, m_value);
    const QPointF valueOrigin(m_trailing ? inner.right() - valueWidth : inner.left(), inner.top());

    QPainterPath path;
    // addText() takes the baseline, so the ascent puts the top of the line at 0. drawText() below
    // adds the same ascent to the same origin, which keeps the figure over its glow.
    path.addText(QPointF(0, valueMetrics.ascent()), m_valueFont, m_value);
    const QString key = QStringLiteral("corestat.%1.%2").arg(m_valueFont.key(), m_value);
    Glow::paint(painter, valueOrigin, QSizeF(valueWidth, valueMetrics.height()), kCoreStatGlowRadius,
                Theme::withOpacity(m_color, 0.6), key,
                [&path](QPainter& shape) { shape.fillPath(path, Qt::black); });
    painter.setFont(m_valueFont);
    painter.setPen(m_color);
    painter.drawText(valueOrigin + QPointF(0, valueMetrics.ascent()), m_value);

    const QRectF label = labelBox();
    if (m_captionPlate)
        paintCaptionPlate(painter, label.toAlignedRect());
    painter.setFont(m_labelFont);
    painter.setPen(Theme::ink3());
    painter.drawText(label.topLeft() + QPointF(0, QFontMetricsF(m_labelFont).ascent()), m_label.toUpper());
}
