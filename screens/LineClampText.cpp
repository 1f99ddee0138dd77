#include "screens/LineClampText.h"

#include "kit/ClampedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// How many layouts at different widths a clamped text keeps.
constexpr qsizetype kLineClampKeptLayouts = 4;
// How much of a text its natural one-line width is measured over: past that it is wider than any
// screen and the exact figure does not matter.
constexpr qsizetype kLineClampMeasured = 2048;

} // namespace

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
    forgetLayouts();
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
    for (qsizetype i = 0; i < m_laid.size(); ++i) {
        if (m_laid[i].width == width) {
            if (i > 0)
                m_laid.move(i, 0);
            return m_laid.first().lines;
        }
    }
    if (m_laid.size() == kLineClampKeptLayouts)
        m_laid.removeLast();
    m_laid.prepend({width, ClampedText::lines(m_text, m_font, width, m_maxLines)});
    return m_laid.first().lines;
}

void LineClampText::forgetLayouts()
{
    m_laid.clear();
    m_sizeHint.reset();
}

void LineClampText::setLineGap(int gap)
{
    m_lineGap = gap;
    m_sizeHint.reset();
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
    if (!m_sizeHint) {
        const int width =
            int(std::ceil(ClampedText::oneLineWidth(QFontMetricsF(m_font), m_text, kLineClampMeasured))) + 1;
        // At its own one-line width only the start measured is laid out: the lines of a longer text
        // wider than any screen would take thousands of characters more to find, and it still spans
        // its paragraphs' lines up to the limit.
        qsizetype measured = std::min(m_text.size(), kLineClampMeasured);
        if (measured < m_text.size() && m_text.at(measured - 1).isHighSurrogate())
            --measured;
        const qsizetype lines =
            ClampedText::lines(QStringView(m_text).left(measured).toString(), m_font, width, m_maxLines)
                .size();
        m_sizeHint = QSize(width, int(std::max<qsizetype>(1, lines)) * lineHeight() - m_lineGap);
    }
    return *m_sizeHint;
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
