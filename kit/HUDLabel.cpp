/*
 * Lays out a one-line row from both ends: bar and title from the left, meta from the right, with
 * the title elided to the room between. fixedWidth() adds up the same widths and gaps that paint()
 * takes off, so at the size hint the title gets at least its measured width. A change to the
 * spacing in one must be made in the other.
 */
#include "kit/HUDLabel.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kBarWidth = 2;
constexpr qreal kBarHeight = 11;
constexpr qreal kSpacing = 8;
constexpr qreal kMinimumGap = 8;

QFont titleFont()
{
    return withTracking(monoFont(11, 500), 1.6);
}

QFont metaFont()
{
    return withTracking(monoFont(10, 400), 1.0);
}

// The tallest of bar, title font and meta font, whatever the texts are, so a row keeps its height
// when its meta comes or goes.
qreal rowHeight()
{
    return std::ceil(
        qMax(kBarHeight, qMax(QFontMetricsF(titleFont()).height(), QFontMetricsF(metaFont()).height())));
}

// With a title 60.5 wide and a meta of 30: 2 + 8 + 60.5 + 8 + 8 = 86.5, then 8 + 30 more makes
// 124.5, rounded up to 125.
qreal fixedWidth(const QString& title, const QString& meta)
{
    qreal width = kBarWidth + kSpacing +
                  ClampedText::oneLineWidth(QFontMetricsF(titleFont()), title.toUpper()) + kSpacing +
                  kMinimumGap;
    if (!meta.isEmpty())
        width += kSpacing + QFontMetricsF(metaFont()).horizontalAdvance(meta.toUpper());
    return std::ceil(width);
}

} // namespace

HUDLabel::HUDLabel(const QString& title, const QString& meta, const QColor& color, QWidget* parent)
    : QWidget(parent), m_title(title), m_meta(meta), m_color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HUDLabel::setTitle(const QString& title)
{
    m_title = title;
    updateGeometry();
    update();
}

void HUDLabel::setMeta(const QString& meta)
{
    m_meta = meta;
    updateGeometry();
    update();
}

void HUDLabel::setColor(const QColor& color)
{
    m_color = color;
    // A colour changes no measurement, so the layout is left alone.
    update();
}

// The default is settled here because the static paint() uses the colour it is given as it is.
QColor HUDLabel::color() const
{
    return m_color.isValid() ? m_color : Theme::ink();
}

QSize HUDLabel::sizeHint() const
{
    return QSize(int(fixedWidth(m_title, m_meta)), int(rowHeight()));
}

QSize HUDLabel::minimumSizeHint() const
{
    return sizeHint();
}

void HUDLabel::paint(QPainter& painter, const QRectF& rect, const QString& title, const QString& meta,
                     const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal midY = rect.center().y();

    const QRectF bar(rect.left(), midY - kBarHeight / 2, kBarWidth, kBarHeight);
    Glow::paint(painter, bar.topLeft(), bar.size(), 4, Theme::withOpacity(Theme::cyan(), 0.9),
                QStringLiteral("labelbar"),
                [](QPainter& shape) { shape.fillRect(QRectF(0, 0, kBarWidth, kBarHeight), Qt::black); });
    painter.fillRect(bar, Theme::cyan());

    qreal metaWidth = 0;
    if (!meta.isEmpty()) {
        painter.setFont(metaFont());
        painter.setPen(Theme::ink3());
        const QString text = meta.toUpper();
        metaWidth = QFontMetricsF(painter.font()).horizontalAdvance(text);
        painter.drawText(QRectF(rect.right() - metaWidth, rect.top(), metaWidth, rect.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
        // From here on this is all the meta takes from the title, its gap included; it stays 0
        // without a meta.
        metaWidth += kSpacing;
    }

    const qreal titleLeft = bar.right() + kSpacing;
    // In a row 200 wide from 0 with a meta of 30, the title gets 200 - 38 - 8 - 8 - 10 = 136. A
    // row too narrow gives 0 rather than a negative width.
    const qreal titleWidth = qMax<qreal>(0, rect.right() - metaWidth - kMinimumGap - kSpacing - titleLeft);
    painter.setFont(titleFont());
    painter.setPen(color);
    const QString text = ClampedText::elideRight(QFontMetricsF(painter.font()), title.toUpper(), titleWidth);
    painter.drawText(QRectF(titleLeft, rect.top(), titleWidth, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

void HUDLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_title, m_meta, color());
}
