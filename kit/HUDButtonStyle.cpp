#include "kit/HUDButtonStyle.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kPaddingX = 14;
constexpr qreal kPaddingY = 8;
constexpr qreal kGlowRadius = 10;

} // namespace

QFont HUDButtonStyle::font()
{
    return withTracking(monoFont(11, 600), 1.4);
}

QSizeF HUDButtonStyle::bodySize(const QString& label) const
{
    const QFontMetricsF metrics(font());
    return QSizeF(std::ceil(metrics.horizontalAdvance(label.toUpper()) + 2 * kPaddingX),
                  std::ceil(metrics.height() + 2 * kPaddingY));
}

int HUDButtonStyle::bleed() const
{
    // Two deviations of the blur hold all of the glow that shows.
    return prominent ? int(kGlowRadius) : 0;
}

void HUDButtonStyle::paint(QPainter& painter, const QRectF& body, const QString& label, bool pressed) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (prominent) {
        Glow::paint(painter, body.topLeft(), body.size(), kGlowRadius, Theme::withOpacity(color, 0.6),
                    QStringLiteral("button"),
                    [&](QPainter& shape) { shape.fillRect(QRectF(QPointF(0, 0), body.size()), Qt::black); });
        painter.fillRect(body, color);
    } else {
        painter.fillRect(body, Theme::withOpacity(color, pressed ? 0.18 : 0.06));
        painter.setPen(QPen(Theme::withOpacity(color, 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(body.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setFont(font());
    painter.setPen(prominent ? Theme::onInk() : color);
    painter.drawText(body.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY), Qt::AlignCenter,
                     label.toUpper());
    painter.restore();
}
