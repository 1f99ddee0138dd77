/*
 * Measures and draws a button body, either straight onto the painter or by way of a store of
 * pictures shared by all buttons. paint() uses a picture only when it lands pixel for pixel on the
 * device, and makes it by running paintDirectly() on a transparent pixmap with room for the glow.
 * bodySize() and paintDirectly() must agree on font, capitals, padding and symbol width, or labels
 * no longer fit the bodies measured for them.
 */
#include "kit/HUDButtonStyle.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/PictureCache.h"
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

// The buttons of a few screens at a pixel ratio of two.
constexpr qsizetype kButtonPicturesBytes = 4 * 1024 * 1024;

// The gap counts only along with a symbol: 12 + 6 = 18 pixels, or 0 for none.
qreal symbolWidth(const QString& symbol)
{
    return symbol.isEmpty() ? 0 : kSymbolSize + kSymbolGap;
}

// An exact test without tolerance: 10.001 is not whole, and paint() then draws directly rather
// than from a blurred picture.
bool whole(qreal value)
{
    return value == std::round(value);
}

PictureCache& buttonPictures()
{
    static PictureCache cache(kButtonPicturesBytes);
    return cache;
}

} // namespace

QFont HUDButtonStyle::font()
{
    return withTracking(monoFont(11, 600), 1.4);
}

QSizeF HUDButtonStyle::bodySize(const QString& label, const QString& symbol) const
{
    const QFontMetricsF metrics(font());
    // Rounding up keeps the text from being cut and gives paint() the whole sizes its pictures
    // need. With a symbol and a label 61.3 wide, 18 + 61.3 + 28 = 107.3 becomes 108.
    return QSizeF(
        std::ceil(symbolWidth(symbol) + metrics.horizontalAdvance(label.toUpper()) + 2 * kPaddingX),
        std::ceil(qMax<qreal>(metrics.height(), symbol.isEmpty() ? 0 : kSymbolSize) + 2 * kPaddingY));
}

int HUDButtonStyle::bleed() const
{
    // Two deviations of the blur hold all of the glow that shows.
    return prominent ? int(kHUDButtonStyleGlowRadius) : 0;
}

void HUDButtonStyle::paintDirectly(QPainter& painter, const QRectF& body, const QString& label, bool pressed,
                                   const QString& symbol) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (prominent) {
        // The shape is drawn from its own origin, since the body's position is passed separately.
        Glow::paint(painter, body.topLeft(), body.size(), kHUDButtonStyleGlowRadius,
                    Theme::withOpacity(color, 0.6), QStringLiteral("button"),
                    [&](QPainter& shape) { shape.fillRect(QRectF(QPointF(0, 0), body.size()), Qt::black); });
        painter.fillRect(body, color);
    } else {
        painter.fillRect(body, Theme::withOpacity(color, pressed ? 0.18 : 0.06));
        painter.setPen(QPen(Theme::withOpacity(color, 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen is centred on its path, so the half-pixel inset puts the outline wholly
        // on the body's outermost pixels instead of spreading it over two.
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
        // In a body 108 wide starting at 0, with a label of 61.3, this is 54 - 79.3 / 2 = 14.35:
        // the symbol is drawn at 14 and the text area starts at 32.35.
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

void HUDButtonStyle::paint(QPainter& painter, const QRectF& body, const QString& label, bool pressed,
                           const QString& symbol) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& transform = painter.worldTransform();
    // Only where the picture lands on whole device pixels as it is (see PanelBody): an opacity is kept
    // in the picture, which is then laid on as it is.
    const bool asItIs = transform.type() <= QTransform::TxTranslate && whole(transform.dx()) &&
                        whole(transform.dy()) && whole(body.x()) && whole(body.y()) && whole(body.width()) &&
                        whole(body.height()) && whole(ratio) &&
                        painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (body.isEmpty() || !asItIs) {
        paintDirectly(painter, body, label, pressed, symbol);
        return;
    }
    // Room for all of the glow, as painting directly would show it.
    const int margin = prominent ? Glow::margin(kHUDButtonStyleGlowRadius) : 0;
    // The margin is added on both sides. It comes from Glow::margin() and not bleed(), so the
    // picture's size is independent of the space a widget reserves.
    const QSize size = body.size().toSize() + QSize(2 * margin, 2 * margin);
    const qreal opacity = painter.opacity();
    // Whatever changes the pixels has to be in the key, or one button would show another's
    // picture. The margin follows from `prominent` and the font is fixed, so neither is listed. A
    // new input to paintDirectly() belongs here too.
    const QString key = QStringLiteral("%1|%2|%3.%4.%5.%6x%7.%8.%9")
                            .arg(label, symbol)
                            .arg(prominent)
                            .arg(color.rgba(), 0, 16)
                            .arg(pressed)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(opacity);
    const QPixmap picture = buttonPictures().picture(key, [&] {
        QPixmap made(size * ratio);
        // With the ratio set, the drawing below stays in logical pixels: at a ratio of 2, a size
        // of 108 by 30 fills 216 by 60 device pixels.
        made.setDevicePixelRatio(ratio);
        made.fill(Qt::transparent);
        QPainter button(&made);
        button.setOpacity(opacity);
        paintDirectly(button, QRectF(QPointF(margin, margin), body.size()), label, pressed, symbol);
        return made;
    });
    painter.save();
    // The picture already holds the opacity. Applied again, a disabled button's 0.45 would come
    // out at about 0.2.
    painter.setOpacity(1);
    // Moving back by the margin puts the body, drawn at (margin, margin) in the picture, on
    // body.topLeft().
    painter.drawPixmap(body.topLeft() - QPointF(margin, margin), picture);
    painter.restore();
}

PictureCache& HUDButtonStyle::pictures()
{
    return buttonPictures();
}
