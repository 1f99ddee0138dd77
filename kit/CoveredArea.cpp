#include "kit/CoveredArea.h"

CoveredArea::Cells& CoveredArea::kept()
{
    thread_local Cells cells;
    return cells;
}

CoveredArea::CoveredArea(int left, int top, int columns, int rows)
    : m_left(left), m_top(top), m_columns(columns + 2), m_rows(rows), m_cells(kept().area),
      m_reach(kept().reach)
{
    if (m_cells.size() < size_t(m_columns) * size_t(rows))
        m_cells.resize(size_t(m_columns) * size_t(rows));
    m_reach.assign(size_t(rows), {m_columns, -1});
}

void CoveredArea::addEdge(QPointF from, QPointF to)
{
    if (from.y() == to.y())
        return;
    double sign = 1;
    if (from.y() > to.y()) {
        std::swap(from, to);
        sign = -1;
    }
    const double perY = (to.x() - from.x()) / (to.y() - from.y());
    double x = from.x() - m_left;
    for (int row = floorOf(from.y()); row < ceilOf(to.y()); ++row) {
        const double height = std::min(row + 1.0, to.y()) - std::max(double(row), from.y());
        const double next = x + perY * height;
        add(row - m_top, x, next, sign * height);
        x = next;
    }
}

void CoveredArea::add(int row, double a, double b, double height)
{
    double* cells = m_cells.data() + size_t(row) * size_t(m_columns);
    // The edge lies within the columns; only rounding along it could take it a hair beyond them.
    const double bound = m_columns - 2;
    const double low = std::clamp(std::min(a, b), 0.0, bound), high = std::clamp(std::max(a, b), 0.0, bound);
    // Neither is below nothing, where truncating is the floor.
    const int first = int(low), last = ceilOf(high);
    auto& [from, to] = m_reach[size_t(row)];
    from = std::min(from, first);
    to = std::max(to, std::max(last, first + 1));
    if (last <= first + 1) {
        // Within one column: its part right of the piece there, the rest carried to the next.
        const double middle = (low + high) / 2 - first;
        cells[first] += height * (1 - middle);
        cells[first + 1] += height * middle;
        return;
    }
    // Across columns: the area right of the piece in each column grows with the square of how far
    // in the piece has come, along its run.
    const double perRun = 1 / (high - low);
    const double lowPart = low - first;
    const double firstShare = perRun * (1 - lowPart) * (1 - lowPart) / 2;
    const double highPart = high - (last - 1);
    const double lastShare = perRun * highPart * highPart / 2;
    cells[first] += height * firstShare;
    if (last == first + 2) {
        cells[first + 1] += height * (1 - firstShare - lastShare);
    } else {
        const double second = perRun * (1.5 - lowPart);
        cells[first + 1] += height * (second - firstShare);
        for (int column = first + 2; column < last - 1; ++column)
            cells[column] += height * perRun;
        const double beforeLast = second + (last - first - 3) * perRun;
        cells[last - 1] += height * (1 - beforeLast - lastShare);
    }
    cells[last] += height * lastShare;
}
