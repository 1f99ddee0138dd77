#include "screens/LazyRowList.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace {

// Rows this far beyond either edge of the view are made too: a wheel turn or a Tab onto the next row
// finds it there.
constexpr int kLazyRowListMargin = 400;
// Before the list has been laid out in a view, the band it makes rows for.
constexpr int kLazyRowListUnshownBand = 1200;

} // namespace

LazyRowList::LazyRowList(QScrollArea& scroll, QWidget* parent) : QWidget(parent), m_scroll(scroll)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // At once: whoever scrolled finds the rows of the new place there.
    connect(m_scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowList::place);
    m_scroll.viewport()->installEventFilter(this);
    // The keyboard reaching a row (Tab onto the one at the view's edge) shows it, and so makes the
    // rows beyond it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A click gives focus where the person is looking already.
        if (!now || !isAncestorOf(now) || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        for (auto it = m_made.cbegin(); it != m_made.cend(); ++it) {
            if (it.value() && (it.value() == now || it.value()->isAncestorOf(now))) {
                ensureRowVisible(it.key());
                return;
            }
        }
    });
}

void LazyRowList::setSpacing(int spacing)
{
    m_spacing = spacing;
    m_measuredWidth = -1;
    m_totals.clear();
    updateGeometry();
    schedulePlace();
}

void LazyRowList::reset(qsizetype count, MakeRow make, RowHeight height)
{
    for (const QPointer<QWidget>& row : std::as_const(m_made))
        dropRow(row);
    m_made.clear();
    m_count = std::max<qsizetype>(0, count);
    m_make = std::move(make);
    m_height = std::move(height);
    m_measuredWidth = -1;
    m_totals.clear();
    updateGeometry();
    // Made now, not on the next turn: a list laid out without its rows would lose its scroll position.
    place();
}

void LazyRowList::replace(const QList<qsizetype>& indexes)
{
    if (indexes.isEmpty())
        return;
    m_totals.clear();
    bool moved = false;
    for (const qsizetype index : indexes) {
        if (index < 0 || index >= m_count)
            continue;
        if (m_measuredWidth >= 0) {
            const int height = m_height ? m_height(index, m_measuredWidth) : 0;
            moved = moved || height != m_heights[std::size_t(index)];
            m_heights[std::size_t(index)] = height;
        }
        if (QWidget* row = m_made.take(index))
            dropRow(row);
    }
    if (moved) {
        for (std::size_t i = 0; i < m_heights.size(); ++i)
            m_tops[i + 1] = m_tops[i] + m_heights[i] + (i + 1 < m_heights.size() ? m_spacing : 0);
        updateGeometry();
    }
    place();
}

QList<QWidget*> LazyRowList::madeRows() const
{
    QList<QWidget*> rows;
    for (const QPointer<QWidget>& row : m_made) {
        if (row)
            rows.append(row);
    }
    return rows;
}

QRect LazyRowList::rowGeometry(qsizetype index) const
{
    if (index < 0 || index >= m_count)
        return {};
    measure(width());
    return QRect(0, m_tops[std::size_t(index)], width(), m_heights[std::size_t(index)]);
}

void LazyRowList::ensureRowVisible(qsizetype index)
{
    const QRect row = rowGeometry(index);
    if (row.isNull() || !m_scroll.widget())
        return;
    QScrollBar* bar = m_scroll.verticalScrollBar();
    const int top = mapTo(m_scroll.widget(), row.topLeft()).y();
    const int view = m_scroll.viewport()->height();
    if (top < bar->value() || row.height() > view)
        bar->setValue(top);
    else if (top + row.height() > bar->value() + view)
        bar->setValue(top + row.height() - view);
}

int LazyRowList::heightForWidth(int width) const
{
    if (width == m_measuredWidth)
        return m_tops.back();
    if (const auto it = m_totals.constFind(width); it != m_totals.cend())
        return it.value();
    int total = 0;
    for (qsizetype i = 0; i < m_count; ++i)
        total += (m_height ? m_height(i, width) : 0) + (i > 0 ? m_spacing : 0);
    m_totals.insert(width, total);
    return total;
}

QSize LazyRowList::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 200;
    return QSize(width, heightForWidth(width));
}

QSize LazyRowList::minimumSizeHint() const
{
    return QSize(0, 0);
}

bool LazyRowList::event(QEvent* event)
{
    // Shown or moved within the scroll area's widget: other rows come near the view.
    if (event->type() == QEvent::Show || event->type() == QEvent::Move)
        schedulePlace();
    return QWidget::event(event);
}

bool LazyRowList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll.viewport() && event->type() == QEvent::Resize)
        schedulePlace();
    return QWidget::eventFilter(watched, event);
}

void LazyRowList::resizeEvent(QResizeEvent*)
{
    place();
}

void LazyRowList::measure(int width) const
{
    if (width == m_measuredWidth)
        return;
    m_heights.assign(std::size_t(m_count), 0);
    m_tops.assign(std::size_t(m_count) + 1, 0);
    int top = 0;
    for (qsizetype i = 0; i < m_count; ++i) {
        if (i > 0)
            top += m_spacing;
        m_tops[std::size_t(i)] = top;
        m_heights[std::size_t(i)] = m_height ? m_height(i, width) : 0;
        top += m_heights[std::size_t(i)];
    }
    m_tops[std::size_t(m_count)] = top;
    m_measuredWidth = width;
}

std::pair<int, int> LazyRowList::band() const
{
    QWidget* viewport = m_scroll.viewport();
    if (!isVisible() || !viewport->isAncestorOf(this) || viewport->height() <= 0)
        return {0, kLazyRowListUnshownBand};
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    return {top - kLazyRowListMargin, top + viewport->height() + kLazyRowListMargin};
}

qsizetype LazyRowList::rowAtY(int y) const
{
    // The first row whose bottom lies below y.
    const auto it = std::upper_bound(m_tops.begin() + 1, m_tops.end(), y);
    return std::min<qsizetype>(m_count - 1, qsizetype(it - m_tops.begin()) - 1);
}

void LazyRowList::schedulePlace()
{
    if (m_placeScheduled)
        return;
    m_placeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_placeScheduled = false;
        place();
    });
}

void LazyRowList::place()
{
    measure(width());
    qsizetype first = 0;
    qsizetype last = -1;
    if (m_count > 0) {
        const auto [top, bottom] = band();
        first = rowAtY(std::max(0, top));
        last = rowAtY(std::max(0, bottom));
    }
    QWidget* focus = QApplication::focusWidget();
    for (auto it = m_made.begin(); it != m_made.end();) {
        QWidget* row = it.value();
        const bool near = it.key() >= first && it.key() <= last;
        const bool focused = row && focus && (row == focus || row->isAncestorOf(focus));
        if (!row || (!near && !focused)) {
            dropRow(row);
            it = m_made.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = first; i <= last; ++i) {
        if (m_made.contains(i) || !m_make)
            continue;
        QWidget* row = m_make(i);
        row->setParent(this);
        m_made.insert(i, row);
    }
    for (auto it = m_made.cbegin(); it != m_made.cend(); ++it) {
        QWidget* row = it.value();
        row->setGeometry(0, m_tops[std::size_t(it.key())], width(), m_heights[std::size_t(it.key())]);
        // Shown at once, not when the layout gets round to it.
        row->show();
    }
}

void LazyRowList::dropRow(QWidget* row)
{
    if (!row)
        return;
    // A row's own click can lead here: it goes once its event is over.
    row->hide();
    row->deleteLater();
}
