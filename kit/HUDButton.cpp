/*
 * Hands a push button's measuring and drawing to HUDButtonStyle and keeps the geometry around it
 * in step. Painting and hit testing both go through bodyRect(), so the glow margin is seen but
 * takes no clicks. Setters that can change the size call updateGeometry(), which makes a layout
 * ask sizeHint() again.
 */
#include "kit/HUDButton.h"

#include "kit/Theme.h"

#include <QPainter>

HUDButton::HUDButton(const QString& text, bool prominent, const QColor& color, QWidget* parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // paintEvent() does not look at hover, so a repaint on entering or leaving would change
    // nothing.
    setAttribute(Qt::WA_Hover, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyle(prominent, color);
}

void HUDButton::setStyle(bool prominent, const QColor& color)
{
    m_style.prominent = prominent;
    m_style.color = color.isValid() ? color : Theme::cyan();
    updateGeometry();
    update();
}

void HUDButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void HUDButton::setLabelsInTurn(const QStringList& labels)
{
    m_labelsInTurn = labels;
    // Only the size asked for can change here, not the label drawn, so no update() is needed.
    updateGeometry();
}

QRect HUDButton::bodyRect() const
{
    const int b = m_style.bleed();
    return rect().adjusted(b, b, -b, -b);
}

QSize HUDButton::sizeHint() const
{
    const int b = m_style.bleed();
    QSizeF body = m_style.bodySize(text(), m_symbol);
    for (const QString& label : m_labelsInTurn)
        body = body.expandedTo(m_style.bodySize(label, m_symbol));
    // bodySize() has already rounded up, so toSize() cuts nothing off. A prominent body of 100 by
    // 30 asks for 120 by 50.
    return body.toSize() + QSize(2 * b, 2 * b);
}

QSize HUDButton::minimumSizeHint() const
{
    return sizeHint();
}

void HUDButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.45);
    m_style.paint(painter, bodyRect(), text(), isDown(), m_symbol);
}

bool HUDButton::hitButton(const QPoint& pos) const
{
    return bodyRect().contains(pos);
}
