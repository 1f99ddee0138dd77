/*
 * Paints an antialiased circle filling a fixed square, and setColor() asks for a repaint only when
 * the colour differs.
 */
#include "screens/ColorDot.h"

#include <QPainter>

ColorDot::ColorDot(int diameter, const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
{
    setFixedSize(diameter, diameter);
}

void ColorDot::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline would straddle the widget's edge and be clipped.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}
