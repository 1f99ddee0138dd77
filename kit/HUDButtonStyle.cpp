#include "kit/HUDButtonStyle.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kPaddingX = 14;
constexpr qreal kPaddingY = 8;
constexpr qreal kHUDButtonStyleGlowRadius = 10;
constexpr int kSymbolSize = 12;
constexpr qreal kSymbolGap = 6;

qreal symbolWidth(const QString& symbol)
{
    return symbol.isEmpty() ? 0 : kSymbolSize + kSymbolGap;
}

} // namespace

QFont HUDButtonStyle::font()
{
    return withTracking(monoFont(11, 600), 1.4);
}

QSizeF HUDButtonStyle::bodySize(const QString& label, const QString& symbol) const
{
    const QFontMetricsF metrics(font());
    return QSizeF(
        std::ceil(symbolWidth(symbol) + metrics.horizontalAdvance(label.toUpper()) + 2 * kPaddingX),
        std::ceil(qMax<qreal>(metrics.height(), symbol.isEmpty() ? 0 : kSymbolSize) + 2 * kPaddingY));
}

int HUDButtonStyle::bleed() const
{
    // Two deviations of the blur hold all of the glow that shows.
    return prominent ? int(kHUDButtonStyleGlowRadius) : 0;
}

void HUDButtonStyle::paint(QPainter& painter, const QRectF& body, const QString& label, bool pressed,
                           const QString& symbol) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (prominent) {
        Glow::paint(painter, body.topLeft(), body.size(), kHUDButtonStyleGlowRadius,
                    Theme::withOpacity(color, 0.6), QStringLiteral("button"),
                    [&](QPainter& shape) { shape.fillRect(QRectF(QPointF(0, 0), body.size()), Qt::black); });
        painter.fillRect(body, color);
    } else {
        painter.fillRect(body, Theme::withOpacity(color, pressed ? 0.18 : 0.06));
        painter.setPen(QPen(Theme::withOpacity(color, 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(body.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const QColor ink = prominent ? Theme::onInk() : color;
    painter.setFont(font());
    painter.setPen(ink);
    const QString text = label.toUpper();
    QRectF textRect = body.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    if (!symbol.isEmpty()) {
        // Symbol and label together are centred in the body.
        const qreal textWidth = QFontMetricsF(painter.font()).horizontalAdvance(text);
        const qreal left = body.center().x() - (symbolWidth(symbol) + textWidth) / 2;
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap pixmap = SymbolIcons::pixmap(symbol, kSymbolSize, ink, dpr);
        // On whole pixels, or the one-pixel strokes of a symbol smear over two.
        if (!pixmap.isNull())
            painter.drawPixmap(QPointF(std::round(left), std::round(body.center().y() - kSymbolSize / 2.0)),
                               pixmap);
        textRect.setLeft(left + symbolWidth(symbol));
        textRect.setWidth(textWidth + 1);
    }
    painter.drawText(textRect, Qt::AlignCenter, text);
    painter.restore();
}
