#include "kit/PanelBody.h"

#include "kit/PictureCache.h"
#include "kit/Theme.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace {

// Enough for the panels of a screen or two at a pixel ratio of two.
constexpr qsizetype kPanelPicturesBytes = 24 * 1024 * 1024;
// Longer than any window, in logical pixels.
constexpr int kLongestPictured = 4096;

QColor panelFill()
{
    return QColor::fromRgbF(0.03f, 0.09f, 0.13f, 0.72f);
}

} // namespace

void PanelBody::paint(QPainter& painter, const QRectF& frame, const QColor& accent)
{
    painter.fillRect(frame, panelFill());
    // A 1-wide outline inside the bounds: its centre line runs half a unit in from the edge.
    painter.setPen(QPen(Theme::withOpacity(accent, 0.18), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
}

void PanelBody::paintCached(QPainter& painter, const QRect& frame, const QColor& accent)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& transform = painter.worldTransform();
    // Only where the picture lands on whole device pixels as it is: no scale, rotation, part pixel,
    // other composition or opacity (faded as one, the outline would show less of the fill beneath).
    const bool asItIs =
        transform.type() <= QTransform::TxTranslate && transform.dx() == std::round(transform.dx()) &&
        transform.dy() == std::round(transform.dy()) && ratio == std::round(ratio) &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0;
    // A body longer than any window (a panel around a text of thousands of lines, growing as the text
    // is measured) shows a part at a time, and one larger than the pictures kept would be made for
    // every paint: painted directly, only what is exposed is filled.
    const qreal pictureBytes = qreal(frame.width()) * frame.height() * ratio * ratio * 4;
    const bool fits = std::max(frame.width(), frame.height()) <= kLongestPictured &&
                      pictureBytes <= qreal(pictures().limit());
    if (frame.isEmpty() || !asItIs || !fits) {
        painter.save();
        paint(painter, frame, accent);
        painter.restore();
        return;
    }
    const QString key = QStringLiteral("%1x%2.%3.%4")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(accent.rgba(), 0, 16)
                            .arg(ratio);
    const QPixmap picture = pictures().picture(key, [&] {
        QPixmap made(frame.size() * ratio);
        made.setDevicePixelRatio(ratio);
        made.fill(Qt::transparent);
        QPainter body(&made);
        paint(body, QRectF(QPointF(0, 0), frame.size()), accent);
        return made;
    });
    painter.drawPixmap(frame.topLeft(), picture);
}

PictureCache& PanelBody::pictures()
{
    static PictureCache cache(kPanelPicturesBytes);
    return cache;
}
