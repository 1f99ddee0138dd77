#include "kit/Hairlines.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

class Lighter {
public:
    Lighter(QImage& target, const QColor& color, int strength)
        : m_bits(target.bits()), m_stride(target.bytesPerLine()), m_width(target.width()),
          m_height(target.height()), m_color(qPremultiply(color.rgba())), m_strength(strength)
    {
    }

    // Adds the colour at `coverage` (0 to 255, before the width's strength) to pixel (x, y), capped at
    // full, rounding as the painter's Plus mode does.
    Q_ALWAYS_INLINE void add(int x, int y, int coverage) const
    {
        if (uint(x) >= uint(m_width) || uint(y) >= uint(m_height))
            return;
        const uint share = uint(coverage * m_strength) >> 8;
        if (share == 0)
            return;
        QRgb& pixel = reinterpret_cast<QRgb*>(m_bits + y * m_stride)[x];
        const QRgb old = pixel;
        // Two channels at a time, each in sixteen bits: the sum capped at full, then sum × share plus
        // before × (255 − share), over 255, rounded.
        const auto mix = [share](uint before, uint colour) {
            uint sum = before + colour;
            sum = (sum | (((sum >> 8) & 0x10001) * 0xff)) & 0xff00ff;
            uint mixed = sum * share + before * (255 - share);
            return (mixed + ((mixed >> 8) & 0xff00ff) + 0x800080) >> 8 & 0xff00ff;
        };
        pixel = mix(old & 0xff00ff, m_color & 0xff00ff) |
                mix((old >> 8) & 0xff00ff, (m_color >> 8) & 0xff00ff) << 8;
    }

private:
    uchar* m_bits;
    qsizetype m_stride;
    int m_width, m_height;
    QRgb m_color;
    int m_strength;
};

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

} // namespace

void addHairlines(QImage& target, const QLineF* lines, int count, const QColor& color, double width)
{
    if (target.isNull() || count <= 0 || color.alpha() == 0 ||
        target.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const double ratio = target.devicePixelRatio();
    const int strength = std::clamp(int(256 * width * ratio), 0, 256);
    if (strength == 0)
        return;
    const Lighter lighter(target, color, strength);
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
