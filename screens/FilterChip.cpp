/*
 * Paints a filter button in one of two looks, filled when on and outlined when off, at a size
 * taken from its text in capitals. A click runs the given action and does not change the look
 * itself; that happens when setOn() is called with a new value. Both looks use the same font and
 * margins, so switching needs a repaint but no new layout.
 */
#include "screens/FilterChip.h"

#include "kit/Fonts.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kHorizontalMargin = 10;
constexpr qreal kFilterChipVerticalMargin = 5;

} // namespace

FilterChip::FilterChip(const QString& title, bool on, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_on(on), m_action(std::move(action)),
      m_font(withTracking(monoFont(9.5, 600), 1.3))
{
    // The capitals are what is measured and painted; the accessible name keeps the title as given.
    setText(title.toUpper());
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void FilterChip::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

QSize FilterChip::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Tracking follows the last letter too; it is not part of what shows.
    const qreal width = metrics.horizontalAdvance(text()) - m_font.letterSpacing();
    // A text 40.3 wide gives 60.3 with both margins, rounded up to 61.
    return QSize(int(std::ceil(width + 2 * kHorizontalMargin)),
                 int(std::ceil(metrics.height() + 2 * kFilterChipVerticalMargin)));
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    if (m_on) {
        painter.fillRect(bounds, Theme::cyan());
    } else {
        // Stroked inside the bounds: a one-pixel line centred half a pixel in from each edge.
        QPen border(Theme::withOpacity(Theme::cyan(), 0.3), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(border);
        painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setFont(m_font);
    painter.setPen(m_on ? Theme::bg() : Theme::ink2());
    const QFontMetricsF metrics(m_font);
    // The point is the baseline's start, hence the ascent added to the top margin.
    painter.drawText(QPointF(kHorizontalMargin, kFilterChipVerticalMargin + metrics.ascent()), text());
}
