/*
 * Paints one symbol centred in a fixed-size widget, with its glow beneath. The size hint and the
 * painting use the same glow radius, so the room reserved around the symbol matches the glow drawn
 * into it.
 */
#include "dictation/GlowingSymbol.h"

#include "kit/Glow.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"

#include <QPainter>

GlowingSymbol::GlowingSymbol(const QString& symbol, int size, const QColor& color, qreal glowOpacity,
                             qreal glowRadius, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color), m_glowOpacity(glowOpacity),
      m_glowRadius(glowRadius)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GlowingSymbol::sizeHint() const
{
    // The margin counts twice, once for each side: size 40 with a margin of 10 gives a side of 60.
    const int side = m_size + 2 * Glow::margin(m_glowRadius);
    return {side, side};
}

void GlowingSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap pixmap = SymbolIcons::pixmap(m_symbol, m_size, m_color, devicePixelRatioF());
    if (pixmap.isNull())
        return;
    const QPointF origin = QRectF(rect()).center() - QPointF(m_size / 2.0, m_size / 2.0);
    // The glow goes first so that the sharp symbol lies on top of it.
    Glow::paint(painter, origin, QSizeF(m_size, m_size), m_glowRadius,
                Theme::withOpacity(m_color, m_glowOpacity), QStringLiteral("symbol-") + m_symbol,
                [&](QPainter& shape) { shape.drawPixmap(QPointF(0, 0), pixmap); });
    painter.drawPixmap(origin, pixmap);
}
