#include "kit/FilledLight.h"

#include "kit/AddedLight.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Whole parts towards minus and plus infinity of values well within an int, without a call into the
// library.
int floorOf(double value)
{
    const int whole = int(value);
    return whole - (value < whole);
}

int ceilOf(double value)
{
    const int whole = int(value);
    return whole + (value > whole);
}

// The signed area each edge of a polygon leaves in the cells of the rows it crosses: for every cell, how
// much of the edge's height within the row lies left of the cell's right side, weighed by how far. A
// running sum along a row then gives how much of each pixel the polygon covers.
class Coverage {
public:
    // Ready for a polygon within `columns` columns from `left` and `rows` rows from `top`. The cells are
    // kept from one polygon to the next on the same thread, and left cleared by each sweep.
    Coverage(int left, int top, int columns, int rows)
        : m_left(left), m_top(top), m_columns(columns + 2), m_rows(rows), m_cells(cells())
    {
        if (m_cells.size() < size_t(m_columns) * size_t(rows))
            m_cells.resize(size_t(m_columns) * size_t(rows));
        m_reach.assign(size_t(rows), {m_columns, -1});
    }

    void addEdge(QPointF from, QPointF to)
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

    // Calls `light(x, y, length, share)` for every run of pixels the polygon covers the same share of,
    // from -1 to 1, its sign that of the edges' direction around it.
    template <typename Light> void sweep(const Light& light)
    {
        for (int row = 0; row < m_rows; ++row) {
            const auto [from, to] = m_reach[size_t(row)];
            double* cells = m_cells.data() + size_t(row) * size_t(m_columns);
            double sum = 0;
            for (int column = from; column <= to;) {
                sum += cells[column];
                cells[column] = 0;
                // Where no edge leaves anything, the sum and so the share stay the same.
                int end = column + 1;
                while (end <= to && cells[end] == 0)
                    ++end;
                if (sum != 0)
                    light(column + m_left, row + m_top, end - column, std::clamp(sum, -1.0, 1.0));
                column = end;
            }
        }
    }

private:
    // A piece of an edge within one row, from x `a` at its top to `b` at its bottom (relative to the
    // left column), `height` tall with its sign.
    void add(int row, double a, double b, double height)
    {
        double* cells = m_cells.data() + size_t(row) * size_t(m_columns);
        const double low = std::min(a, b), high = std::max(a, b);
        const int first = floorOf(low), last = ceilOf(high);
        auto& [from, to] = m_reach[size_t(row)];
        from = std::min(from, first);
        to = std::max(to, std::max(last, first + 1));
        if (last <= first + 1) {
            // Within one column: its part right of the piece there, the rest carried to the next.
            const double middle = (a + b) / 2 - first;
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

    static std::vector<double>& cells()
    {
        thread_local std::vector<double> kept;
        return kept;
    }

    int m_left, m_top, m_columns, m_rows;
    std::vector<double>& m_cells;
    std::vector<std::pair<int, int>> m_reach; // the first and last cell touched in each row
};

} // namespace

void fillLight(QPainter& painter, QImage& target, const QPointF* points, int count, const QColor& color)
{
    if (count < 3 || color.alpha() == 0)
        return;
    const double ratio = target.devicePixelRatio();
    // The corners on the painter's grid of 64ths of a pixel.
    std::vector<QPointF> corners(static_cast<size_t>(count));
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    bool finite = true;
    for (int i = 0; i < count; ++i) {
        const QPointF p = points[i] * ratio;
        finite = finite && std::abs(p.x()) < 1e6 && std::abs(p.y()) < 1e6;
        if (!finite)
            break;
        corners[size_t(i)] = QPointF(qRound(p.x() * 64) / 64.0, qRound(p.y() * 64) / 64.0);
        left = std::min(left, corners[size_t(i)].x());
        right = std::max(right, corners[size_t(i)].x());
        top = std::min(top, corners[size_t(i)].y());
        bottom = std::max(bottom, corners[size_t(i)].y());
    }
    if (!finite || target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied || left < 0 ||
        top < 0 || right >= target.width() - 1 || bottom >= target.height() - 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(points, count, Qt::WindingFill);
        return;
    }
    const int x0 = floorOf(left), y0 = floorOf(top);
    Coverage coverage(x0, y0, ceilOf(right) - x0 + 1, ceilOf(bottom) - y0 + 1);
    for (int i = 0; i < count; ++i)
        coverage.addEdge(corners[size_t(i)], corners[size_t((i + 1) % count)]);
    const AddedLight light(target, color, 256);
    coverage.sweep([&](int x, int y, int length, double share) {
        // In 256ths and capped at full, as the painter's antialiasing counts it: rounded towards the
        // polygon's inside where its edges run one way, away from it where they run the other.
        const double amount = std::min(256.0, std::abs(share) * 256);
        light.addRun(x, y, length, std::min(255, share < 0 ? ceilOf(amount) : floorOf(amount)));
    });
}
