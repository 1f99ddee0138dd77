#include "screens/JournalEntryDelegate.h"

#include "kit/Fonts.h"
#include "kit/Theme.h"
#include "screens/JournalEntryModel.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

JournalEntryDelegate::JournalEntryDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view), m_dateFont(withTracking(monoFont(10, 500), 1.2)),
      m_titleFont(displayFont(QStringLiteral("Rajdhani-SemiBold"), 17)),
      m_dateHeight(QFontMetrics(m_dateFont).height()), m_titleMetrics(m_titleFont)
{
}

bool JournalEntryDelegate::surelyFits(const QString& title, int width) const
{
    // Shaping each title to learn whether it fits on one line was most of the cost of laying out a
    // long journal. For Latin text the sum of the letters' own advances does not fall short of the
    // shaped width by more than kerning can take away, so a sum that fits with a margin fits; every
    // other title is shaped.
    constexpr char16_t kLastLatin = 0x024F;
    int sum = 0;
    for (const QChar letter : title) {
        if (letter.unicode() > kLastLatin)
            return false;
        auto advance = m_advances.constFind(letter.unicode());
        if (advance == m_advances.constEnd())
            advance = m_advances.insert(letter.unicode(), m_titleMetrics.horizontalAdvance(letter));
        sum += *advance;
    }
    return sum + sum / 16 + 2 <= width;
}

int JournalEntryDelegate::titleHeight(const QString& title, int width) const
{
    // The list asks for every row's height whenever it lays out; most titles fit on one line, which is
    // cheap to tell, and the wrapped ones are kept until the width changes.
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    if (surelyFits(title, width) || m_titleMetrics.horizontalAdvance(title) <= width)
        return m_titleMetrics.height();
    const auto known = m_heights.constFind(title);
    if (known != m_heights.constEnd())
        return *known;
    const int height =
        m_titleMetrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, title)
            .height();
    m_heights.insert(title, height);
    return height;
}

int JournalEntryDelegate::shortestRow() const
{
    return kInset + m_dateHeight + kDateToTitle + m_titleMetrics.height() + kInset + kGap;
}

QSize JournalEntryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int width = m_view->viewport()->width();
    // A row not read yet is below what the list shows (see JournalEntryModel): it stands as one line
    // until it is read.
    const QVariant read = index.data(JournalEntryModel::ReadRole);
    if (read.isValid() && !read.toBool())
        return QSize(width, shortestRow());
    const int text = width - 2 * kInset;
    const int height =
        kInset + m_dateHeight + kDateToTitle + titleHeight(index.data().toString(), text) + kInset;
    return QSize(width, height + kGap);
}

void JournalEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const bool selected = index.data(JournalEntryModel::SelectedRole).toBool();
    const QRect row = option.rect.adjusted(0, 0, 0, -kGap);
    painter->save();
    painter->fillRect(row,
                      selected ? Theme::withOpacity(Theme::cyan(), 0.09) : QColor::fromRgbF(1, 1, 1, 0.02));
    if (selected) {
        painter->setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.6), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // The row the arrow keys are on while the list has the keyboard.
    if (option.state & QStyle::State_HasFocus)
        painter->fillRect(QRect(row.left(), row.bottom() - 1, row.width(), 2), Theme::cyan());
    const QRect text = row.adjusted(kInset, kInset, -kInset, -kInset);
    const int dateHeight = m_dateHeight;
    painter->setFont(m_dateFont);
    painter->setPen(Theme::ink3());
    painter->drawText(QRect(text.left(), text.top(), text.width(), dateHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(JournalEntryModel::DateRole).toString());
    painter->setFont(m_titleFont);
    painter->setPen(Theme::ink());
    painter->drawText(QRect(text.left(), text.top() + dateHeight + kDateToTitle, text.width(),
                            text.height() - dateHeight - kDateToTitle),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
    painter->restore();
}
