/*
 * Measures and paints a glowing dot with a caption, for this widget and for others that call the
 * static functions. sizeFor() and paint() use the same font, constants and capitals, so a rect of
 * the measured size holds what is painted; change the spacing in both or the caption gets cut. The
 * widget keeps only a colour and a text and passes them on at each repaint.
 */
#include "app/StatusDot.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kDot = 6;
constexpr qreal kStatusDotSpacing = 6;
constexpr qreal kGlowRadius = 4;

QFont captionFont()
{
    return withTracking(monoFont(10, 500), 1.6);
}

} // namespace

StatusDot::StatusDot(const QColor& color, const QString& text, QWidget* parent)
    : QWidget(parent), m_color(color), m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusDot::setColor(const QColor& color)
{
    // A repaint is enough, since the colour has no part in the size.
    m_color = color;
    update();
}

void StatusDot::setText(const QString& text)
{
    // Lets a caller set the same text on every tick without causing a layout pass or a repaint.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

int StatusDot::glowPad()
{
    return int(kGlowRadius);
}

QSize StatusDot::sizeFor(const QString& text)
{
    const QFontMetricsF metrics(captionFont());
    const qreal width = glowPad() + kDot + kStatusDotSpacing + metrics.horizontalAdvance(text.toUpper());
    // The dot needs 6 + 2 × 4 = 14 pixels with its glow above and below, which decides the height
    // when the font is lower than that.
    const qreal height = qMax(metrics.height(), kDot + 2 * kGlowRadius);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize StatusDot::sizeHint() const
{
    return sizeFor(m_text);
}

void StatusDot::paint(QPainter& painter, const QRectF& rect, const QColor& color, const QString& text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // In a rect at 0,0 that is 14 high, the dot covers 4 to 10 both ways, leaving 4 pixels of glow
    // around it.
    const QRectF dot(rect.left() + glowPad(), rect.center().y() - kDot / 2, kDot, kDot);
    // The shape is drawn from its own origin, not the widget's. The glow goes first so that the
    // sharp dot lies on top.
    Glow::paint(painter, dot.topLeft(), dot.size(), kGlowRadius, color, QStringLiteral("status-dot"),
                [](QPainter& shape) {
                    shape.setPen(Qt::NoPen);
                    shape.setBrush(Qt::black);
                    shape.drawEllipse(QRectF(0, 0, kDot, kDot));
                });
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(dot);

    painter.setFont(captionFont());
    painter.setPen(Theme::ink2());
    const QRectF caption(dot.right() + kStatusDotSpacing, rect.top(),
                         rect.right() - dot.right() - kStatusDotSpacing, rect.height());
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, text.toUpper());
    painter.restore();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_color, m_text);
}
