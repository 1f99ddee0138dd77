#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QScrollArea;

// A column of rows inside a scroll area of which only those in and near the view exist as widgets:
// a day of ten thousand to-dos makes a few dozen rows, not ten thousand. The column is as tall as all
// its rows (each row's height is asked of `height`, without making it), so the scroll bar, the scroll
// position and a row's place read as if every row were there. Rows are made as they come near the
// view and let go when they leave it, except one holding the keyboard focus; Tab onto a row at the
// edge brings it into view, and with it the next.
//
//     m_rows = new LazyRowList(*scroll);
//     m_rows->reset(items.size(), [&](qsizetype i) { return new Row(items[i]); }, rowHeight);
class LazyRowList : public QWidget {
    Q_OBJECT

public:
    // Makes the widget of row `index`, without a parent (the list adopts it).
    using MakeRow = std::function<QWidget*(qsizetype index)>;
    // The height row `index` takes at `width`, as its widget would lay itself out.
    using RowHeight = std::function<int(qsizetype index, int width)>;

    // The list must end up inside `scroll`'s widget.
    explicit LazyRowList(QScrollArea& scroll, QWidget* parent = nullptr);

    // Space between two rows.
    void setSpacing(int spacing);

    // `count` rows: every row made before goes (once the event that led here is over) and those near
    // the view are made now.
    void reset(qsizetype count, MakeRow make, RowHeight height);
    // The rows at `indexes` changed: measured again and, those made, made anew in their places.
    void replace(const QList<qsizetype>& indexes);

    qsizetype count() const { return m_count; }
    // The rows made, in list order.
    QList<QWidget*> madeRows() const;
    // Row `index` when made; nullptr otherwise.
    QWidget* rowAt(qsizetype index) const { return m_made.value(index); }
    // Where row `index` sits in the list, at the list's width.
    QRect rowGeometry(qsizetype index) const;
    // Scrolls the least that shows row `index` whole (its top when it is taller than the view).
    void ensureRowVisible(qsizetype index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The rows' heights and tops at `width`, measured once per width and change.
    void measure(int width) const;
    // Makes the rows near the view, lets go of the rest and places them all.
    void place();
    void schedulePlace();
    void dropRow(QWidget* row);
    // The band of the list, in its own coordinates, whose rows are made.
    std::pair<int, int> band() const;
    qsizetype rowAtY(int y) const;

    QScrollArea& m_scroll;
    int m_spacing = 0;
    qsizetype m_count = 0;
    MakeRow m_make;
    RowHeight m_height;
    QMap<qsizetype, QPointer<QWidget>> m_made;
    bool m_placeScheduled = false;

    mutable int m_measuredWidth = -1;
    mutable std::vector<int> m_heights;
    mutable std::vector<int> m_tops; // one more than the rows: the last is the total height
    // Total heights at other widths a layout asked about.
    mutable QMap<int, int> m_totals;
};
