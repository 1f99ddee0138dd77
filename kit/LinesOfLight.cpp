#include "kit/LinesOfLight.h"

#include "kit/AddedLight.h"
#include "kit/CoveredArea.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Positions in 64ths of a pixel and slopes in 65536ths, as the painter's hairlines are worked out, so
// that the same pixels get the same light.
constexpr int kSubpixel = 64;

int toSubpixels(double value)
{
    return int(value * kSubpixel);
}

int slopeOf(int rise, int run)
{
    return int((qint64(rise) << 16) / run);
}

// One line along its longer axis: `a` is that axis, `b` the other; `light(a, b, coverage)` lights a pixel.
template <typename Light> void walk(int a1, int b1, int a2, int b2, const Light& light)
{
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int slope = slopeOf(b2 - b1, a2 - a1);
    // The other coordinate, in 65536ths, at the centre of the first step, less half a pixel: its whole
    // part is the nearer of the two pixels lit, its fraction the farther one's share.
    int b = (b1 - kSubpixel / 2) * 1024;
    b -= (((a1 & (kSubpixel - 1)) - kSubpixel / 2) * slope) >> 6;
    int a = a1 >> 6;
    const int last = a2 >> 6;
    const int firstShare = a == last ? a2 - a1 : kSubpixel - (a1 & (kSubpixel - 1));
    const int lastShare = a == last ? 0 : a2 & (kSubpixel - 1);
    const auto step = [&](int scale) {
        const int far = (b >> 8) & 0xff;
        light(a, b >> 16, (255 - far) * scale >> 6);
        light(a, (b >> 16) + 1, far * scale >> 6);
    };
    step(firstShare);
    b += slope;
    for (++a; a < last; ++a, b += slope)
        step(kSubpixel);
    if (lastShare)
        step(lastShare);
}

// Cuts the line from (x1, y1) to (x2, y2) to `bounds`, one end and one axis after another: first both
// ends across, then both along. False when nothing of it is left, or it is not a line of numbers.
bool cut(const QRectF& bounds, double& x1, double& y1, double& x2, double& y2)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    const auto cutEnd = [](double low, double high, double& u1, double& v1, double& u2, double& v2,
                           bool first) {
        double& u = first ? u1 : u2;
        double& v = first ? v1 : v2;
        const double other = first ? u2 : u1;
        if (u < low) {
            if (first && other <= low)
                return false;
            v += (v2 - v1) / (u2 - u1) * (low - u);
            u = low;
        } else if (u > high) {
            if (first && other >= high)
                return false;
            v += (v2 - v1) / (u2 - u1) * (high - u);
            u = high;
        }
        return true;
    };
    return cutEnd(bounds.left(), bounds.right(), x1, y1, x2, y2, true) &&
           cutEnd(bounds.left(), bounds.right(), x1, y1, x2, y2, false) &&
           cutEnd(bounds.top(), bounds.bottom(), y1, x1, y2, x2, true) &&
           cutEnd(bounds.top(), bounds.bottom(), y1, x1, y2, x2, false);
}

// A straight piece of one side of a wide line within one row of pixels: its x at the piece's top and
// bottom, its height, and its rise over its run.
struct Piece {
    double top, bottom, height, steepness;
};

// Writes into `cells[x]`, for each column x from `from` to before `to`, the area of the column left of a
// straight piece of a side within a row: `height` tall, from x `least` to `most`, `steepness` its height
// over its run. Left of the columns the piece reaches into that is its height, right of them nothing.
// Within them it is the integral of the piece's distance into the column, clamped to the column; as
// that distance changes linearly along the piece, it is the difference of the clamp's own integral (0
// below 0, u²/2 up to 1, u − ½ beyond) at the piece's two ends, over their difference. Which part of the
// clamp each end falls in follows from the column's place, so no column needs to test for it.
Q_ALWAYS_INLINE void writeAreaLeft(double* cells, int from, int to, double least, double most, double height,
                                   double steepness)
{
    // Within the picture, where truncating is the floor.
    const int first = int(least), end = CoveredArea::ceilOf(most);
    for (int x = from; x < first; ++x)
        cells[x] = height;
    if (end == first + 1) {
        // Within one column: the trapezoid left of it.
        cells[first] = height * ((least - first) + (most - first)) / 2;
    } else {
        const double in = least - first;
        cells[first] = ((most - first) - 0.5 - in * in / 2) * steepness;
        for (int x = first + 1; x < end - 1; ++x)
            cells[x] = ((most - x) - 0.5) * steepness;
        const double out = most - (end - 1);
        cells[end - 1] = out * out / 2 * steepness;
    }
    for (int x = end; x < to; ++x)
        cells[x] = 0;
}

// A straight edge of a wide line, neither level nor upright: lines with such edges are left to the
// painter, and those it takes are short enough for a 64th of a pixel across to make a slope well above a
// hair.
struct Edge {
    Edge(const QPointF& from, const QPointF& to)
        : x(from.x()), y(from.y()), slope((to.x() - from.x()) / (to.y() - from.y())), steepness(1 / slope)
    {
    }

    double at(double atY) const { return x + (atY - y) * slope; }

    // The piece of the edge from `y0` to `y1`, which lie on it.
    Piece cut(double y0, double y1) const { return {at(y0), at(y1), y1 - y0, steepness}; }

    double x, y, slope, steepness;
};

// Where one side of a wide line lies within a row: the least and most x it reaches, and the edge it
// follows all along the row if it does (at its middle corner it does not). Kept apart from the side, so
// that the compiler holds it in registers while the columns are written.
struct Reach {
    double least, most;
    const Edge* straight;
};

// One side of a wide line, from its top corner through its middle corner to its bottom corner.
class Side {
public:
    Side(const QPointF& top, const QPointF& middle, const QPointF& bottom)
        : m_middleY(middle.y()), m_edges{Edge(top, middle), Edge(middle, bottom)}
    {
    }

    // Where the side lies within the row from `y0` to `y1`.
    Q_ALWAYS_INLINE Reach cut(double y0, double y1)
    {
        if (y1 <= m_middleY || y0 >= m_middleY) {
            const Edge* edge = &m_edges[y0 >= m_middleY];
            const double top = edge->at(y0), bottom = edge->at(y1);
            return {std::min(top, bottom), std::max(top, bottom), edge};
        }
        m_pieces = {m_edges[0].cut(y0, m_middleY), m_edges[1].cut(m_middleY, y1)};
        const auto& [upper, lower] = m_pieces;
        return {std::min(std::min(upper.top, upper.bottom), std::min(lower.top, lower.bottom)),
                std::max(std::max(upper.top, upper.bottom), std::max(lower.top, lower.bottom)), nullptr};
    }

    // The edge from the top corner to the middle one, or on from there to the bottom one.
    const Edge& edge(bool lower) const { return m_edges[lower]; }

    // Writes into `cells[x]`, for each column x from `first` to before `end` (those the side reaches into
    // within the row, `height` tall, that `reach` tells), the area of the column within the row left of
    // the side; `scratch` is as long as `cells`. Left of those columns it is the row's height, right of
    // them nothing.
    Q_ALWAYS_INLINE void areaLeft(const Reach& reach, double height, double* cells, double* scratch,
                                  int first, int end) const
    {
        // The sign of a slope is kept in the steepness, but with the ends ordered by x the area is the
        // same for either sign.
        if (reach.straight) {
            writeAreaLeft(cells, first, end, reach.least, reach.most, height,
                          std::abs(reach.straight->steepness));
            return;
        }
        // At the middle corner: the areas left of its two pieces, added.
        const auto write = [&](double* into, const Piece& piece) __attribute__((always_inline))
        {
            writeAreaLeft(into, first, end, std::min(piece.top, piece.bottom),
                          std::max(piece.top, piece.bottom), piece.height, std::abs(piece.steepness));
        };
        write(cells, m_pieces[0]);
        write(scratch, m_pieces[1]);
        for (int x = first; x < end; ++x)
            cells[x] += scratch[x];
    }

private:
    double m_middleY;
    std::array<Edge, 2> m_edges;
    // The two pieces the side has in a row where it turns at its middle corner.
    std::array<Piece, 2> m_pieces;
};

QPointF onGrid(const QPointF& point)
{
    return QPointF(CoveredArea::floorOf(point.x() * kSubpixel) / double(kSubpixel),
                   CoveredArea::floorOf(point.y() * kSubpixel) / double(kSubpixel));
}

// Whether two positions fall within the same 64th of a pixel, as the painter tells level and upright
// lines apart.
bool alike(double a, double b)
{
    return int((b - a) * kSubpixel) == 0;
}

void addHairlines(QImage& target, const QLineF* lines, int count, const QColor& color, double width)
{
    if (target.isNull() || count <= 0 || color.alpha() == 0 ||
        target.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const double ratio = target.devicePixelRatio();
    const int strength = std::clamp(int(256 * width * ratio), 0, 256);
    if (strength == 0)
        return;
    const AddedLight lighter(target, color, strength);
    // Lines are cut a pixel or two beyond the picture, where the painter cuts them: where a line starts
    // decides the light of its first pixels.
    const QRectF bounds(-1, -1, target.width() + 2, target.height() + 2);
    for (int i = 0; i < count; ++i) {
        const QPointF from = lines[i].p1() * ratio, to = lines[i].p2() * ratio;
        if (from == to) {
            // A point lights the pixel it is nearest.
            if (std::isfinite(from.x()) && std::isfinite(from.y()) && bounds.contains(from))
                lighter.add(qRound(from.x()), qRound(from.y()), 255);
            continue;
        }
        double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
        if (!cut(bounds, x1, y1, x2, y2))
            continue;
        const int a1 = toSubpixels(x1), b1 = toSubpixels(y1);
        const int a2 = toSubpixels(x2), b2 = toSubpixels(y2);
        if (std::abs(a2 - a1) < std::abs(b2 - b1))
            walk(b1, a1, b2, a2, [&](int y, int x, int coverage) { lighter.add(x, y, coverage); });
        else if (a1 != a2)
            walk(a1, b1, a2, b2, [&](int x, int y, int coverage) { lighter.add(x, y, coverage); });
    }
}

// Adds one line wider than a device pixel, from `a` to `b` in device pixels, unless the painter draws
// it its own way: then returns false.
bool addWideLine(const AddedLight& lighter, const QImage& target, QPointF a, QPointF b, double pixelWidth,
                 double* left, double* right, double* scratch)
{
    // Far beyond the picture, or not numbers: the painter cuts such lines to the picture first.
    const double reach = std::max({std::abs(a.x()), std::abs(a.y()), std::abs(b.x()), std::abs(b.y())});
    if (!(reach < 1e6) || alike(a.x(), b.x()) || alike(a.y(), b.y()))
        return false;
    if (a.y() > b.y())
        std::swap(a, b);
    const QPointF half = (b - a) * (0.5 * pixelWidth / QLineF(a, b).length());
    const QPointF across(half.y(), -half.x());
    const bool rightwards = a.x() < b.x();
    const QPointF top = onGrid(rightwards ? a + across : a - across);
    const QPointF leftCorner = onGrid(rightwards ? a - across : b - across);
    const QPointF rightCorner = onGrid(rightwards ? b + across : a + across);
    const QPointF bottom = onGrid(rightwards ? b - across : b + across);
    // An edge level or upright on the grid the painter takes for one of infinite slope, which it does
    // not draw as its area; it draws such lines its own way, as those reaching the picture's edge.
    const auto straight = [](const QPointF& p, const QPointF& q) { return p.x() == q.x() || p.y() == q.y(); };
    if (straight(top, leftCorner) || straight(top, rightCorner) || straight(leftCorner, bottom) ||
        straight(rightCorner, bottom) || std::min(leftCorner.x(), top.x()) < 0 ||
        std::max(rightCorner.x(), bottom.x()) >= target.width() - 1 || top.y() < 0 ||
        bottom.y() >= target.height() - 1)
        return false;
    Side leftSide(top, leftCorner, bottom), rightSide(top, rightCorner, bottom);
    // Lights row `row`, `height` tall, where the sides reach as told; inline in both its callers, so that
    // the reaches stay in registers.
    const auto lightRow = [&](int row, double height, const Reach& leftReach, const Reach& rightReach)
        __attribute__((always_inline))
    {
        // Columns the left side reaches into, then those wholly between the sides, then those the right
        // side reaches into; a line thinner than its slope has no columns between. They lie within the
        // picture, where truncating is the floor.
        const int first = int(leftReach.least), inside = CoveredArea::ceilOf(leftReach.most);
        const int beyond = int(rightReach.least), end = CoveredArea::ceilOf(rightReach.most);
        leftSide.areaLeft(leftReach, height, left, scratch, first, inside);
        rightSide.areaLeft(rightReach, height, right, scratch, beyond, end);
        // A pixel's share is the area left of the right side less that left of the left side: the row's
        // height left of the right side's columns, nothing right of the left side's.
        QRgb* pixels = lighter.row(row);
        // In 255ths, rounded down as the painter rounds.
        const auto light = [&](int x, double covered) {
            const int coverage = int(covered * 255);
            if (coverage > 0)
                lighter.add(pixels[x], coverage);
        };
        for (int x = first; x < std::min(inside, beyond); ++x)
            light(x, height - left[x]);
        for (int x = beyond; x < inside; ++x)
            light(x, right[x] - left[x]);
        if (inside < beyond)
            lighter.addRun(inside, row, beyond - inside, int(height * 255));
        for (int x = std::max(inside, beyond); x < end; ++x)
            light(x, right[x]);
    };
    // Between the first and last rows and those the side corners fall in, each side follows one edge
    // all along a row, and is at the row's top where it left the row above: most rows, worked out in
    // turn from there.
    const int firstRow = int(top.y()), lastRow = int(bottom.y());
    const int leftTurn = int(leftCorner.y()), rightTurn = int(rightCorner.y());
    for (int row = firstRow; row <= lastRow;) {
        if (row == firstRow || row == lastRow || row == leftTurn || row == rightTurn) {
            const double y0 = std::max(double(row), top.y()), y1 = std::min(row + 1.0, bottom.y());
            if (y1 > y0)
                lightRow(row, y1 - y0, leftSide.cut(y0, y1), rightSide.cut(y0, y1));
            ++row;
            continue;
        }
        int until = lastRow;
        for (const int turn : {leftTurn, rightTurn}) {
            if (turn > row)
                until = std::min(until, turn);
        }
        const Edge& leftEdge = leftSide.edge(row > leftTurn);
        const Edge& rightEdge = rightSide.edge(row > rightTurn);
        double leftX = leftEdge.at(row), rightX = rightEdge.at(row);
        for (; row < until; ++row) {
            const double leftBelow = leftEdge.at(row + 1.0), rightBelow = rightEdge.at(row + 1.0);
            lightRow(row, 1.0, {std::min(leftX, leftBelow), std::max(leftX, leftBelow), &leftEdge},
                     {std::min(rightX, rightBelow), std::max(rightX, rightBelow), &rightEdge});
            leftX = leftBelow;
            rightX = rightBelow;
        }
    }
    return true;
}

} // namespace

void strokeLinesOfLight(QPainter& painter, QImage& target, const QLineF* lines, int count,
                        const QColor& color, double width)
{
    if (count <= 0 || color.alpha() == 0 || width <= 0)
        return;
    const double ratio = target.devicePixelRatio();
    const bool written = !target.isNull() && target.format() == QImage::Format_ARGB32_Premultiplied;
    if (written && width * ratio <= 1) {
        addHairlines(target, lines, count, color, width);
        return;
    }
    const AddedLight lighter(target, color, 256);
    // The area left of each side of a wide line in each column of a row, kept from one call to the next.
    thread_local std::vector<double> cells;
    const size_t columns = size_t(std::max(0, target.width())) + 1;
    if (cells.size() < 3 * columns)
        cells.resize(3 * columns);
    bool penSet = false;
    for (int i = 0; i < count; ++i) {
        // A line of no length draws nothing with flat ends.
        if (lines[i].p1() == lines[i].p2())
            continue;
        if (written &&
            addWideLine(lighter, target, lines[i].p1() * ratio, lines[i].p2() * ratio, width * ratio,
                        cells.data(), cells.data() + columns, cells.data() + 2 * columns))
            continue;
        // In turn with the others: where light saturates, the order of the lines shows.
        if (!penSet) {
            painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            penSet = true;
        }
        painter.drawLine(lines[i]);
    }
}
