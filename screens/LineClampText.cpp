#include "screens/LineClampText.h"

#include "kit/ClampedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

LineClampText::LineClampText(const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent), m_font(font), m_color(color), m_maxLines(qMax(1, maxLines))
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineClampText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_linesWidth = -1;
    updateGeometry();
    update();
}

void LineClampText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QStringList LineClampText::lines(int width) const
{
    if (m_text.isEmpty() || width <= 0)
        return {};
    if (width == m_linesWidth)
        return m_lines;
    m_lines = ClampedText::lines(m_text, m_font, width, m_maxLines);
    m_linesWidth = width;
    return m_lines;
}

void LineClampText::setLineGap(int gap)
{
    m_lineGap = gap;
    updateGeometry();
    update();
}

int LineClampText::lineHeight() const
{
    return int(std::ceil(QFontMetricsF(m_font).lineSpacing())) + m_lineGap;
}

int LineClampText::heightForWidth(int width) const
{
    return qMax<int>(1, int(lines(width).size())) * lineHeight() - m_lineGap;
}

QSize LineClampText::sizeHint() const
{
    const int width = int(std::ceil(ClampedText::oneLineWidth(QFontMetricsF(m_font), m_text))) + 1;
    return QSize(width, heightForWidth(width));
}

QSize LineClampText::minimumSizeHint() const
{
    return QSize(0, lineHeight() - m_lineGap);
}

void LineClampText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    const QFontMetricsF metrics(m_font);
    qreal y = metrics.ascent();
    for (const QString& line : lines(width())) {
        painter.drawText(QPointF(0, y), line);
        y += lineHeight();
    }
}
