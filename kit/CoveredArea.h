#pragma once

#include <QPointF>
#include <algorithm>
#include <utility>
#include <vector>

// The signed area each edge of a polygon leaves in the cells of the rows it crosses: for every cell, how
// much of the edge's height within the row lies left of the cell's right side, weighed by how far. A
// running sum along a row then gives how much of each pixel the polygon covers.
class CoveredArea {
public:
    // Ready for a polygon within `columns` columns from `left` and `rows` rows from `top`. The cells are
    // kept from one polygon to the next on the same thread, and left cleared by each sweep.
    CoveredArea(int left, int top, int columns, int rows);

    // Whole parts towards minus and plus infinity of values well within an int, without a call into the
    // library.
    static int floorOf(double value)
    {
        const int whole = int(value);
        return whole - (value < whole);
    }
    static int ceilOf(double value)
    {
        const int whole = int(value);
        return whole + (value > whole);
    }

    // The edge from `from` to `to`, in pixels; its direction gives the sign of what it leaves.
    void addEdge(QPointF from, QPointF to);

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
    void add(int row, double a, double b, double height);

    struct Cells {
        std::vector<double> area;
        std::vector<std::pair<int, int>> reach; // the first and last cell touched in each row
    };
    static Cells& kept();

    int m_left, m_top, m_columns, m_rows;
    std::vector<double>& m_cells;
    std::vector<std::pair<int, int>>& m_reach;
};
