/*
 * Paints one clickable line of date, title and arrow by hand, without child widgets. The
 * constructor takes the id, the short date and the title out of the entry and keeps no reference
 * to it, so a later change to the entry needs a new row. The size hints and the painting are built
 * from the same widths and fonts, so they have to change together.
 */
#include "screens/LifeMapEntryRow.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/SheetText.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "platform/format/LocaleDates.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kDateWidth = 52;
constexpr int kLifeMapEntryRowSpacing = 8;
constexpr int kArrow = 10;

QFont dateFont()
{
    return monoFont(10, 500);
}

QFont lifeMapEntryRowTitleFont()
{
    return SheetText::systemFont(13);
}

} // namespace

LifeMapEntryRow::LifeMapEntryRow(const Entry& entry, QWidget* parent)
    : QAbstractButton(parent), m_id(entry.id()), m_date(LocaleDates::dayMonth(entry.day()))
{
    setObjectName(QStringLiteral("recentEntry"));
    // An empty title shows nothing.
    setText(entry.title());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The width is 52 + 8 + title + 8 + 10, that is 78 plus the title's one-line width, rounded up so
// that no fraction of it is lost. The taller of the two fonts sets the height.
QSize LifeMapEntryRow::sizeHint() const
{
    const int height =
        std::max(QFontMetrics(dateFont()).height(), QFontMetrics(lifeMapEntryRowTitleFont()).height());
    return QSize(
        kDateWidth + kLifeMapEntryRowSpacing +
            int(std::ceil(ClampedText::oneLineWidth(QFontMetricsF(lifeMapEntryRowTitleFont()), text()))) +
            kLifeMapEntryRowSpacing + kArrow,
        height);
}

QSize LifeMapEntryRow::minimumSizeHint() const
{
    return QSize(kDateWidth + 2 * kLifeMapEntryRowSpacing + kArrow, sizeHint().height());
}

void LifeMapEntryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(dateFont());
    painter.setPen(Theme::ink3());
    painter.drawText(QRect(0, 0, kDateWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_date);

    const int arrowLeft = width() - kArrow;
    // In a row 300 wide the arrow starts at 290 and the title runs from 60 for 222, ending 8 short
    // of the arrow. In a row narrower than 78 the width is held at 0 instead of going negative.
    const QRect title(kDateWidth + kLifeMapEntryRowSpacing, 0,
                      std::max(0, arrowLeft - kLifeMapEntryRowSpacing - kDateWidth - kLifeMapEntryRowSpacing),
                      height());
    painter.setFont(lifeMapEntryRowTitleFont());
    painter.setPen(Theme::ink2());
    painter.drawText(
        title, Qt::AlignLeft | Qt::AlignVCenter,
        ClampedText::elideRight(QFontMetricsF(lifeMapEntryRowTitleFont()), text(), title.width()));

    const QPixmap arrow =
        SymbolIcons::pixmap(QStringLiteral("arrow.up.right"), kArrow, Theme::ink3(), devicePixelRatioF());
    if (!arrow.isNull())
        painter.drawPixmap(QPointF(arrowLeft, (height() - kArrow) / 2.0), arrow);
}
