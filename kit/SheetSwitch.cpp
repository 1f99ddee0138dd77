/*
 * Paints a two-state switch whose look comes wholly from the button base class: checked, pressed
 * and focused. It keeps no state of its own.
 */
#include "kit/SheetSwitch.h"

#include "kit/Theme.h"

#include <QPainter>

SheetSwitch::SheetSwitch(QWidget* parent) : QAbstractButton(parent)
{
    // Without this a click would leave isChecked() unchanged and the knob would never move.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SheetSwitch::sizeHint() const
{
    return QSize(38, 22);
}

void SheetSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();

    painter.setPen(QPen(on ? Theme::cyan() : Theme::withOpacity(Theme::ink3(), 0.8), 1));
    painter.setBrush(on ? Theme::withOpacity(Theme::cyan(), isDown() ? 0.6 : 0.85)
                        : Theme::withOpacity(Theme::ink3(), isDown() ? 0.35 : 0.2));
    painter.drawRoundedRect(track, radius, radius);

    // The knob keeps 2 pixels from the track's edge. At 38 by 22 the track is 36 by 20 and the
    // knob 16 wide, so x is 3 when off and 19 when on.
    const qreal knob = track.height() - 4;
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? Theme::ink() : Theme::ink2());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));

    if (hasFocus()) {
        painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}
