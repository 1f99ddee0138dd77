#include "kit/BleedLayout.h"

#include <QStyle>
#include <QWidget>

BleedLayout::BleedLayout(QWidget* widget, int bleed, Qt::Alignment alignment) : m_bleed(bleed)
{
    setContentsMargins(0, 0, 0, 0);
    setAlignment(alignment);
    addWidget(widget);
}

BleedLayout::~BleedLayout() = default;

void BleedLayout::addItem(QLayoutItem* item)
{
    m_item.reset(item);
}

QLayoutItem* BleedLayout::itemAt(int index) const
{
    return index == 0 ? m_item.get() : nullptr;
}

QLayoutItem* BleedLayout::takeAt(int index)
{
    return index == 0 ? m_item.release() : nullptr;
}

int BleedLayout::count() const
{
    return m_item ? 1 : 0;
}

QSize BleedLayout::visible(const QSize& whole) const
{
    return (whole - QSize(2 * m_bleed, 2 * m_bleed)).expandedTo(QSize(0, 0));
}

QSize BleedLayout::sizeHint() const
{
    return m_item ? visible(m_item->sizeHint()) : QSize();
}

QSize BleedLayout::minimumSize() const
{
    return m_item ? visible(m_item->minimumSize()) : QSize();
}

QSize BleedLayout::maximumSize() const
{
    if (!m_item || alignment())
        return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
    return m_item->maximumSize().boundedTo(QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX));
}

Qt::Orientations BleedLayout::expandingDirections() const
{
    return m_item ? m_item->expandingDirections() : Qt::Orientations();
}

bool BleedLayout::hasHeightForWidth() const
{
    return m_item && m_item->hasHeightForWidth();
}

int BleedLayout::heightForWidth(int width) const
{
    // Wrapped texts inside decide the height; asked at the whole width, answered for what shows.
    return m_item ? std::max(0, m_item->heightForWidth(width + 2 * m_bleed) - 2 * m_bleed) : -1;
}

void BleedLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const QRect whole = rect.adjusted(-m_bleed, -m_bleed, m_bleed, m_bleed);
    if (!alignment()) {
        m_item->setGeometry(whole);
        return;
    }
    const QSize size = m_item->sizeHint().boundedTo(whole.size());
    const QRect placed = QStyle::alignedRect(Qt::LeftToRight, alignment(), size, whole);
    // Set on the widget itself: through its layout item, a widget that would start left of its parent
    // (a title as wide as the space given, its glow spilling both ways) is moved in and cut short,
    // which pushes its centred text past the parent's right edge.
    if (QWidget* widget = m_item->widget())
        widget->setGeometry(placed);
    else
        m_item->setGeometry(placed);
}
