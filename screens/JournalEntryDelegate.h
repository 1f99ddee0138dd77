#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Paints a journal row: the date over the title (wrapping, never cut), inset 10, on a faint fill, or
// tinted and outlined in cyan when the page shows its entry. Rows stand 6 apart.
class JournalEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit JournalEntryDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The height of a row whose title fits on one line, the least a row takes.
    int shortestRow() const;

    static constexpr int kInset = 10;
    static constexpr int kGap = 6;
    static constexpr int kDateToTitle = 4;

private:
    int titleHeight(const QString& title, int width) const;
    bool surelyFits(const QString& title, int width) const;

    QAbstractItemView* m_view;
    QFont m_dateFont;
    QFont m_titleFont;
    int m_dateHeight;
    QFontMetrics m_titleMetrics;
    // Heights of wrapped titles at m_heightsWidth.
    mutable QHash<QString, int> m_heights;
    mutable int m_heightsWidth = -1;
    // Advances of single characters of the title font, for surelyFits.
    mutable QHash<char16_t, int> m_advances;
};
