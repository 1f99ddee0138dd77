#include "kit/SheetTitle.h"

#include "kit/Glow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// A title is one short line. Text beyond this is cut before it is measured, laid out or blurred:
// the widget, its glow and the glow's cache key would otherwise grow with whatever it was given.
constexpr qsizetype kMaxTitleLength = 200;

QString bounded(const QString& text)
{
    return text.size() <= kMaxTitleLength ? text : text.left(kMaxTitleLength);
}

} // namespace

SheetTitle::SheetTitle(const QString& text, const QFont& font, const QColor& color, const QColor& glow,
                       qreal glowRadius, QWidget* parent)
    : QWidget(parent), m_text(bounded(text)), m_font(font), m_color(color), m_glow(glow),
      m_glowRadius(glowRadius)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SheetTitle::setText(const QString& text)
{
    const QString shown = bounded(text);
    if (shown == m_text)
        return;
    m_text = shown;
    updateGeometry();
    update();
}

int SheetTitle::glowPadding() const
{
    // The faint outer rim of the blur may be clipped; the part that shows fits in one radius.
    return int(std::ceil(m_glowRadius));
}

QSizeF SheetTitle::textSize() const
{
    const QFontMetricsF metrics(m_font);
    // Letter spacing follows every character, the last one too; it is not part of the text's extent.
    const qreal trailing = m_font.letterSpacingType() == QFont::AbsoluteSpacing ? m_font.letterSpacing() : 0;
    return QSizeF(std::max<qreal>(0, metrics.horizontalAdvance(m_text) - trailing), metrics.height());
}

QSize SheetTitle::sizeHint() const
{
    const QSizeF text = textSize();
    const int pad = glowPadding();
    return QSize(int(std::ceil(text.width())) + 2 * pad, int(std::ceil(text.height())) + 2 * pad);
}

void SheetTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = textSize();
    const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    const qreal ascent = QFontMetricsF(m_font).ascent();

    QPainterPath path;
    path.addText(QPointF(0, ascent), m_font, m_text);
    const QString key = QStringLiteral("sheet-title.%1.%2").arg(m_font.key(), m_text);
    Glow::paint(painter, origin, size, m_glowRadius, m_glow, key,
                [&path](QPainter& shape) { shape.fillPath(path, Qt::black); });

    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(origin + QPointF(0, ascent), m_text);
}
