/*
 * Wraps Qt's Fusion style and answers requests for the two tool bar extension icons with a chevron
 * painted on the spot in the button text colour. Other icon requests go on to the wrapped style.
 */
#include "app/ApplicationStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QWidget>

namespace {

// A double chevron pointing along the bar's overflow: right, or down for a vertical bar.
QIcon overflowArrow(bool vertical, const QColor& color)
{
    QIcon icon;
    for (int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (vertical) {
            // Points are turned first and moved second, so (x, y) lands on (side - y, x). At 16
            // pixels the first chevron's tip goes from (7.5, 8) to (8, 7.5) and points down;
            // without the move the drawing would lie left of the pixmap.
            painter.translate(side, 0);
            painter.rotate(90);
        }
        const qreal unit = side / 16.0;
        QPainterPath path;
        for (qreal x : {4.0, 8.5}) {
            path.moveTo(x * unit, 4 * unit);
            path.lineTo((x + 3.5) * unit, 8 * unit);
            path.lineTo(x * unit, 12 * unit);
        }
        painter.setPen(QPen(color, 1.5 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        // The painter lets go of the pixmap before the icon takes its copy.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

ApplicationStyle::ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon ApplicationStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                     const QWidget* widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        const QPalette palette = widget ? widget->palette() : QPalette();
        return overflowArrow(icon == SP_ToolBarVerticalExtensionButton, palette.color(QPalette::ButtonText));
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}
