#include "kit/HoloRenderer.h"

#include "kit/AddedLight.h"
#include "kit/CoveredArea.h"
#include "kit/FilledLight.h"
#include "kit/Glow.h"
#include "kit/HoloParticles.h"
#include "kit/LinesOfLight.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kSinTilt = 0.3709204694129827; // sin 0.38
constexpr double kCosTilt = 0.9286646355765102; // cos 0.38

const QColor kCyan = QColor::fromRgbF(0.25f, 0.88f, 1.0f);
const QColor kIce = QColor::fromRgbF(0.85f, 0.96f, 1.0f);
const QColor kAmber = QColor::fromRgbF(1.0f, 0.74f, 0.2f);
const QColor kViolet = QColor::fromRgbF(0.58f, 0.6f, 1.0f);

QColor faded(const QColor& color, double opacity)
{
    QColor result = color;
    result.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return result;
}

// Angles grow without bound with the clock; keep what reaches Qt or the trigonometry in [0, 2π).
double wrapAngle(double angle)
{
    double wrapped = std::fmod(angle, kTwoPi);
    if (wrapped < 0)
        wrapped += kTwoPi;
    return wrapped;
}

double degrees(double radians)
{
    return radians * 180.0 / kPi;
}

// The short arc from `from` to `to` (radians, clockwise on screen) as a new subpath.
void addArc(QPainterPath& path, const QPointF& centre, double radius, double from, double to)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const double start = wrapAngle(from);
    // Qt measures angles counter-clockwise on screen.
    path.arcMoveTo(box, -degrees(start));
    path.arcTo(box, -degrees(start), -degrees(to - from));
}

QRectF ellipseBox(const QPointF& centre, double rx, double ry)
{
    return QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry);
}

QPen strokePen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QImage blankLike(const QImage& target)
{
    QImage image(target.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(target.devicePixelRatio());
    image.fill(Qt::transparent);
    return image;
}

struct Geometry {
    double w, h, r, cx, cy;
    QPointF centre() const { return QPointF(cx, cy); }
    double platformY() const { return cy + 1.78 * r; }
};

Geometry geometryOf(const QImage& target)
{
    const QSizeF size = target.deviceIndependentSize();
    Geometry g;
    g.w = size.width();
    g.h = size.height();
    g.r = 0.29 * std::min(g.w, g.h);
    g.cx = 0.5 * g.w;
    g.cy = 0.45 * g.h;
    return g;
}

double beamOpacity(double t)
{
    return 0.24 + 0.05 * std::sin(wrapAngle(7.3 * t)) + 0.03 * std::sin(wrapAngle(13.1 * t));
}

double auraOpacity(double t, double energy)
{
    return 0.22 + 0.06 * std::sin(wrapAngle(1.6 * t)) + 0.15 * energy;
}

void fillAura(QPainter& painter, const Geometry& g, double strength)
{
    QRadialGradient aura(g.centre(), 2.1 * g.r);
    aura.setColorAt(0.0, faded(kCyan, strength));
    aura.setColorAt(0.5, faded(kCyan, 0.35 * strength));
    aura.setColorAt(1.0, faded(kCyan, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(aura);
    painter.drawEllipse(g.centre(), 2.1 * g.r, 2.1 * g.r);
}

void paintPlatformBack(QPainter& painter, const Geometry& g)
{
    const QPointF p(g.cx, g.platformY());
    painter.setBrush(Qt::NoBrush);
    const std::array<std::pair<double, double>, 4> rings{
        {{2.4, 0.12}, {1.85, 0.18}, {1.3, 0.24}, {0.75, 0.3}}};
    for (const auto& [factor, opacity] : rings) {
        painter.setPen(strokePen(faded(kCyan, opacity), 1));
        painter.drawEllipse(ellipseBox(p, factor * g.r, 0.2 * factor * g.r));
    }
    QPainterPath spokes;
    for (int i = 0; i < 16; ++i) {
        const double theta = kTwoPi * i / 16;
        spokes.moveTo(p);
        spokes.lineTo(g.cx + 2.6 * g.r * std::cos(theta), p.y() + 0.52 * g.r * std::sin(theta));
    }
    painter.strokePath(spokes, strokePen(faded(kCyan, 0.06), 1));
}

void paintBeam(QPainter& painter, const Geometry& g)
{
    const double py = g.platformY();
    QPainterPath beam;
    beam.moveTo(g.cx - 0.42 * g.r, py);
    beam.lineTo(g.cx + 0.42 * g.r, py);
    beam.lineTo(g.cx + 0.95 * g.r, g.cy + 0.6 * g.r);
    beam.lineTo(g.cx - 0.95 * g.r, g.cy + 0.6 * g.r);
    beam.closeSubpath();
    QLinearGradient light(QPointF(g.cx, g.cy + 0.6 * g.r), QPointF(g.cx, py));
    light.setColorAt(0, faded(kCyan, 0));
    light.setColorAt(1, kCyan);
    painter.fillPath(beam, light);
}

void paintPlatformFront(QPainter& painter, const Geometry& g, const QImage& frame)
{
    const QPointF p(g.cx, g.platformY());
    painter.setBrush(Qt::NoBrush);
    const std::array<std::tuple<double, double, double>, 3> rings{
        {{1.05, 0.9, 1.6}, {0.8, 0.5, 1.0}, {0.55, 0.35, 1.0}}};
    for (const auto& [factor, opacity, width] : rings) {
        painter.setPen(strokePen(faded(kCyan, opacity), width));
        painter.drawEllipse(ellipseBox(p, factor * g.r, 0.15 * factor * g.r));
    }

    // The lens glow: a blurred ellipse in a layer of its own, as large as the blur reaches and no
    // larger than the frame, which cuts the ellipse as a layer of the frame's size would.
    const QRectF lens(g.cx - 0.5 * g.r - 10, p.y() - 0.05 * g.r - 4, g.r + 20, 0.1 * g.r + 8);
    const qreal ratio = frame.devicePixelRatio();
    const qreal sigma = 8.0 / 2.0 * ratio;
    const int reach = int(std::ceil(3 * sigma)) + 2; // three box passes reach about 3 sigma
    const QRect area = QRectF(lens.topLeft() * ratio, lens.size() * ratio)
                           .toAlignedRect()
                           .adjusted(-reach, -reach, reach, reach)
                           .intersected(frame.rect());
    if (!area.isEmpty()) {
        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter shape(&layer);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.translate(-area.topLeft());
            shape.scale(ratio, ratio);
            shape.setPen(Qt::NoPen);
            shape.setBrush(Qt::black);
            shape.drawEllipse(lens);
        }
        Glow::blurAndTint(layer, sigma, faded(kCyan, 0.8));
        layer.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(area.topLeft()) / ratio, layer);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(kIce, 0.9));
    painter.drawEllipse(QRectF(g.cx - 0.5 * g.r, p.y() - 0.05 * g.r, g.r, 0.1 * g.r));
}

// The additive parts that never move: the dashed ring, the amber arcs, the sphere's body and rim and its
// scan lines.
void paintFixedLight(QPainter& painter, const Geometry& g)
{
    const QPointF c = g.centre();
    painter.setBrush(Qt::NoBrush);

    QPainterPath dashedRing;
    addArc(dashedRing, c, 1.86 * g.r, 0, kTwoPi);
    QPen dashes = strokePen(faded(kCyan, 0.3), 1);
    dashes.setDashPattern({1, 6});
    dashes.setDashOffset(0);
    painter.strokePath(dashedRing, dashes);

    QPainterPath amberLong;
    addArc(amberLong, c, 1.6 * g.r, -0.7, 0.45);
    painter.strokePath(amberLong, strokePen(faded(kAmber, 0.95), 3));
    QPainterPath amberShort;
    addArc(amberShort, c, 1.6 * g.r, 2.5, 2.75);
    painter.strokePath(amberShort, strokePen(faded(kAmber, 0.55), 3));

    QRadialGradient body(c, g.r);
    body.setColorAt(0.0, faded(kCyan, 0.22));
    body.setColorAt(0.7, QColor::fromRgbF(0.1f, 0.4f, 0.8f, 0.12f));
    body.setColorAt(0.97, faded(kCyan, 0.28));
    body.setColorAt(1.0, faded(kCyan, 0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(c, g.r, g.r);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(faded(kCyan, 0.35), 6));
    painter.drawEllipse(c, g.r, g.r);
    painter.setPen(strokePen(faded(kIce, 0.9), 1.2));
    painter.drawEllipse(c, g.r, g.r);
    painter.setPen(strokePen(QColor::fromRgbF(1.0f, 0.3f, 0.85f, 0.25f), 1));
    painter.drawEllipse(QPointF(g.cx + 2.5, g.cy), g.r, g.r);

    QPainterPath disc;
    disc.addEllipse(c, g.r, g.r);
    QPainterPath scanLines;
    for (double y = g.cy - g.r; y < g.cy + g.r; y += 4) {
        scanLines.moveTo(g.cx - g.r, y);
        scanLines.lineTo(g.cx + g.r, y);
    }
    painter.save();
    painter.setClipPath(disc);
    painter.strokePath(scanLines, strokePen(faded(kCyan, 0.05), 1));
    painter.restore();
}

// The core glow, the one still part that follows the energy.
void paintCoreGlow(QPainter& painter, const Geometry& g, double energy)
{
    const QPointF c = g.centre();
    QRadialGradient glow(c, 0.55 * g.r);
    glow.setColorAt(0.0, faded(kIce, 0.55 + 0.3 * energy));
    glow.setColorAt(0.5, faded(kCyan, 0.25));
    glow.setColorAt(1.0, faded(kCyan, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(c, 0.55 * g.r, 0.55 * g.r);
}

// The twelve arcs of the segmented ring stroked `width` wide with flat caps, as filled outlines of
// light: the same shape as a stroke, without flattening curves every frame. Each arc is filled on its
// own, over no more than its own few rows and columns; the arcs never share a pixel, so the picture is
// the same.
void fillArcBands(QPainter& painter, QImage& target, const QPointF& centre, double radius, double width,
                  double turn, const QColor& color)
{
    constexpr int kSteps = 12;
    constexpr double kSweep = 0.32463124087094525; // 62 % of a 30° slot
    const double outer = radius + width / 2, inner = radius - width / 2;
    std::array<QPointF, 2 * (kSteps + 1)> outline;
    for (int k = 0; k < 12; ++k) {
        const double from = k * kPi / 6 + turn;
        for (int step = 0; step <= kSteps; ++step) {
            const double angle = from + kSweep * step / kSteps;
            const double cs = std::cos(angle), sn = std::sin(angle);
            outline[size_t(step)] = QPointF(centre.x() + outer * cs, centre.y() + outer * sn);
            outline[outline.size() - 1 - size_t(step)] =
                QPointF(centre.x() + inner * cs, centre.y() + inner * sn);
        }
        fillLight(painter, target, outline.data(), int(outline.size()), color);
    }
}

void paintInstrumentRings(QPainter& painter, QImage& target, const Geometry& g, double t, double speed,
                          double energy)
{
    const QPointF c = g.centre();

    // Plain lines, one call per pen: the same strokes as a path of them, without building the path.
    std::array<QLineF, 90> ticks;
    size_t minorCount = 0, majorCount = 72;
    const double tickTurn = wrapAngle(0.12 * t * speed);
    for (int i = 0; i < 90; ++i) {
        const double theta = wrapAngle(kTwoPi * i / 90 - tickTurn);
        const bool major = i % 5 == 0;
        const double outer = 1.72 * g.r;
        const double inner = outer - (major ? 9 : 4);
        const double cs = std::cos(theta), sn = std::sin(theta);
        ticks[major ? majorCount++ : minorCount++] =
            QLineF(g.cx + inner * cs, g.cy + inner * sn, g.cx + outer * cs, g.cy + outer * sn);
    }
    strokeLinesOfLight(painter, target, ticks.data(), 72, faded(kCyan, 0.4), 1);
    strokeLinesOfLight(painter, target, ticks.data() + 72, 18, faded(kCyan, 0.95), 1.5);

    const double segmentTurn = wrapAngle(0.25 * t * speed);
    for (const auto& [width, opacity] : {std::pair{9.0, 0.35}, std::pair{4.0, 1.0}})
        fillArcBands(painter, target, c, 1.47 * g.r, width, segmentTurn, faded(kCyan, opacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);

    static constexpr std::array<double, 5> kSpectrumLengths{0.1, 0.16, 0.07, 0.21, 0.12};
    std::array<QLineF, 140> spectrum;
    size_t plainCount = 0, accentCount = 112;
    const double spectrumTurn = wrapAngle(0.18 * t * speed);
    const double wobble = wrapAngle(9 * t);
    for (int i = 0; i < 140; ++i) {
        const double theta = wrapAngle(kTwoPi * i / 140 - spectrumTurn);
        const double length =
            (1 + 0.6 * energy * std::abs(std::sin(i + wobble))) * kSpectrumLengths[size_t(i % 5)] * g.r;
        const double outer = 1.36 * g.r;
        const double inner = outer - length;
        const double cs = std::cos(theta), sn = std::sin(theta);
        spectrum[i % 5 == 3 ? accentCount++ : plainCount++] =
            QLineF(g.cx + inner * cs, g.cy + inner * sn, g.cx + outer * cs, g.cy + outer * sn);
    }
    strokeLinesOfLight(painter, target, spectrum.data(), 112, faded(kCyan, 0.4), 1);
    strokeLinesOfLight(painter, target, spectrum.data() + 112, 28, faded(kIce, 0.85), 1);
}

struct OrbitRing {
    double radius, tilt, phase, speed;
    QColor color;
};

const std::array<OrbitRing, 3>& orbitRings()
{
    static const std::array<OrbitRing, 3> rings{{
        {1.25, 1.22, 0.3, 0.3, kCyan},
        {1.38, 1.05, -0.7, -0.22, kViolet},
        {1.55, 1.38, 1.3, 0.12, kAmber},
    }};
    return rings;
}

void paintOrbits(QPainter& painter, QImage& target, const Geometry& g, double t, double speed, bool front)
{
    const double b = front ? 0.95 : 0.3;
    for (const OrbitRing& ring : orbitRings()) {
        const double psi = wrapAngle(ring.speed * t * speed + ring.phase);
        const double cosPsi = std::cos(psi), sinPsi = std::sin(psi);
        const double sinTilt = std::sin(ring.tilt), cosTilt = std::cos(ring.tilt);
        const double scale = ring.radius * g.r;
        auto point = [&](double u) {
            const double cu = std::cos(u), su = std::sin(u);
            return QPointF(g.cx + scale * (cu * cosPsi + sinTilt * su * sinPsi),
                           g.cy + scale * (cu * sinPsi - sinTilt * su * cosPsi));
        };
        std::array<QLineF, 72> segments;
        size_t count = 0;
        QPointF previous = point(0);
        for (int i = 1; i <= 72; ++i) {
            const double u = kTwoPi * i / 72;
            const QPointF current = point(u);
            // The depth of a segment's end decides its side; exactly 0 counts as the front.
            const bool inFront = cosTilt * std::sin(u) >= 0;
            if (inFront == front)
                segments[count++] = QLineF(previous, current);
            previous = current;
        }
        // Each segment is its own stroke; added light makes the order of the strokes irrelevant, so each
        // pen's segments go together.
        strokeLinesOfLight(painter, target, segments.data(), int(count), faded(ring.color, 0.35 * b), 5);
        strokeLinesOfLight(painter, target, segments.data(), int(count), faded(ring.color, b), 1.4);
        if (front) {
            const double beta = wrapAngle(3 * ring.phase + 0.9 * t * speed);
            if (cosTilt * std::sin(beta) >= 0) {
                const QPointF bead = point(beta);
                painter.setPen(Qt::NoPen);
                painter.setBrush(faded(ring.color, 0.35));
                painter.drawEllipse(bead, 7.0, 7.0);
                painter.setBrush(kIce);
                painter.drawEllipse(bead, 3.0, 3.0);
                painter.setBrush(Qt::NoBrush);
            }
        }
    }
}

struct Projected {
    QPointF point;
    double depth;
};

// An angle by its cosine and sine. Points of the sphere turn by the spin each frame: their own angles'
// sines are worked out once, and the turned ones from them and the spin's, not from the sum's.
struct Turn {
    double cos, sin;
    static Turn of(double angle) { return {std::cos(angle), std::sin(angle)}; }
    Turn operator+(const Turn& other) const
    {
        return {cos * other.cos - sin * other.sin, sin * other.cos + cos * other.sin};
    }
};

Projected project(const Geometry& g, double radius, const Turn& lat, const Turn& lon)
{
    const double x = lat.cos * lon.sin;
    const double y = lat.sin;
    const double z = lat.cos * lon.cos;
    const double yTilted = y * kCosTilt - z * kSinTilt;
    const double depth = y * kSinTilt + z * kCosTilt;
    return {QPointF(g.cx + radius * x, g.cy - radius * yTilted), depth};
}

// `N` angles from `from`, `step` apart.
template <size_t N> std::array<Turn, N> turns(double from, double step)
{
    std::array<Turn, N> result;
    for (size_t i = 0; i < N; ++i)
        result[i] = Turn::of(from + step * double(i));
    return result;
}

// Each wire segment is its own stroke with an opacity from its depth. Strokes of added light can go in
// any order, so they are grouped by their 8-bit alpha to change the pen once per group.
class WireBatch {
public:
    void add(const Projected& a, const Projected& b)
    {
        const double q = ((a.depth + b.depth) / 2 + 1) / 2;
        const int alpha = int(std::lround((0.04 + 0.3 * q * q) * 255));
        m_segments[m_count++] = {QLineF(a.point, b.point), alpha};
    }

    void stroke(QPainter& painter, QImage& target)
    {
        std::sort(m_segments.begin(), m_segments.begin() + m_count,
                  [](const Segment& a, const Segment& b) { return a.alpha < b.alpha; });
        std::array<QLineF, kCapacity> lines;
        for (size_t i = 0; i < m_count; ++i)
            lines[i] = m_segments[i].line;
        // Each group in one call (see paintOrbits).
        for (size_t from = 0; from < m_count;) {
            size_t to = from + 1;
            while (to < m_count && m_segments[to].alpha == m_segments[from].alpha)
                ++to;
            QColor color = kCyan;
            color.setAlpha(m_segments[from].alpha);
            strokeLinesOfLight(painter, target, lines.data() + from, int(to - from), color, 0.8);
            from = to;
        }
    }

private:
    struct Segment {
        QLineF line;
        int alpha;
    };
    static constexpr size_t kCapacity = 10 * 36 + 5 * 40;
    std::array<Segment, kCapacity> m_segments;
    size_t m_count = 0;
};

void paintWireframe(QPainter& painter, QImage& target, const Geometry& g, double spin)
{
    static const auto meridians = turns<10>(0, kPi / 10);
    static const auto meridianPoints = turns<37>(-kPi, kTwoPi / 36);
    static const auto parallels =
        std::array<Turn, 5>{Turn::of(-1.0), Turn::of(-0.55), Turn::of(0.0), Turn::of(0.55), Turn::of(1.0)};
    static const auto parallelPoints = turns<41>(0, kTwoPi / 40);
    const Turn turned = Turn::of(spin);
    WireBatch batch;
    for (const Turn& meridian : meridians) {
        const Turn lon = meridian + turned;
        Projected previous = project(g, g.r, meridianPoints[0], lon);
        for (size_t j = 1; j < meridianPoints.size(); ++j) {
            const Projected current = project(g, g.r, meridianPoints[j], lon);
            batch.add(previous, current);
            previous = current;
        }
    }
    for (const Turn& lat : parallels) {
        Projected previous = project(g, g.r, lat, parallelPoints[0] + turned);
        for (size_t k = 1; k < parallelPoints.size(); ++k) {
            const Projected current = project(g, g.r, lat, parallelPoints[k] + turned);
            batch.add(previous, current);
            previous = current;
        }
    }
    batch.stroke(painter, target);
}

// A colour as premultiplied channels from 0 to 255, worked out once rather than for every disc.
struct DiscColour {
    double red, green, blue;
    explicit DiscColour(const QColor& color)
        : red(color.redF() * 255), green(color.greenF() * 255), blue(color.blueF() * 255)
    {
    }
};

// A disc's light at a share of a pixel: each channel colour × scale × coverage, rounded to the nearest.
// colour × scale is taken once per disc; as the product is worked out from the left either way, every
// channel rounds exactly as when it is taken whole for each pixel.
class DiscLight {
public:
    DiscLight(const DiscColour& color, double scale)
        : m_blue(color.blue * scale), m_green(color.green * scale), m_red(color.red * scale),
          m_alpha(255 * scale)
    {
    }

    QRgb at(double w) const
    {
#if defined(__SSE2__)
        const __m128i both = pairAt(_mm_set1_pd(w));
        return QRgb(_mm_cvtsi128_si32(both));
#else
        return qRgba(int(m_red * w + 0.5), int(m_green * w + 0.5), int(m_blue * w + 0.5),
                     int(m_alpha * w + 0.5));
#endif
    }

#if defined(__SSE2__)
    // The light at the two coverages of `w`, as two packed pixels in the low half: the rim's pixels are
    // lit in pairs, two channels to a multiplication and eight to a conversion from double.
    __m128i pairAt(__m128d w) const
    {
        const __m128d blueGreen = _mm_set_pd(m_green, m_blue), redAlpha = _mm_set_pd(m_alpha, m_red);
        const __m128d half = _mm_set1_pd(0.5);
        const auto rounded = [&](__m128d share) {
            const __m128i low = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(blueGreen, share), half));
            const __m128i high = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(redAlpha, share), half));
            return _mm_unpacklo_epi64(low, high);
        };
        const __m128i first = rounded(_mm_unpacklo_pd(w, w)), second = rounded(_mm_unpackhi_pd(w, w));
        return _mm_packus_epi16(_mm_packs_epi32(first, second), _mm_setzero_si128());
    }
#endif

private:
    double m_blue, m_green, m_red, m_alpha;
};

// The pixels discs are added to, looked up once for all of them.
struct DiscTarget {
    uchar* bits;
    qsizetype stride;
    int width, height;
    explicit DiscTarget(QImage& target)
        : bits(target.bits()), stride(target.bytesPerLine()), width(target.width()), height(target.height())
    {
    }
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }
};

// A disc's coverage of a pixel from its centre's squared distance: full inside radius - 0.5, nothing
// beyond radius + 0.5, so the root is needed only on the rim.
struct DiscEdge {
    double radius, inner, outer;
    explicit DiscEdge(double discRadius)
        : radius(discRadius), inner(discRadius > 0.5 ? (discRadius - 0.5) * (discRadius - 0.5) : -1),
          outer((discRadius + 0.5) * (discRadius + 0.5))
    {
    }
    double coverage(double squared) const
    {
        if (squared >= outer)
            return 0.0;
        if (squared <= inner)
            return 1.0;
        return std::clamp(radius + 0.5 - std::sqrt(squared), 0.0, 1.0);
    }
};

// Adds a disc's light to the pixels of its rim, whose coverage takes the root of their distance. They go
// two at a time, so that roots, products and conversions are taken in pairs; each pair's steps are those
// of DiscEdge::coverage (but one test, see lightOf) and DiscLight::at, in the same order, so the light is
// the same to the bit.
class DiscRim {
public:
    DiscRim(double x, const DiscEdge& edge, const DiscLight& light) : m_x(x), m_edge(edge), m_light(light) {}

    void setRow(QRgb* line, double dy)
    {
        m_line = line;
        m_dySquared = dy * dy;
#if defined(__SSE2__)
        m_dySquareds = _mm_set1_pd(m_dySquared);
#endif
    }

    // Pixels `a` and `b` of the row, which must differ.
    void add(int a, int b) const
    {
#if defined(__SSE2__)
        const __m128i light = lightOf(a, b);
        const __m128i before =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(m_line[a])), _mm_cvtsi32_si128(int(m_line[b])));
        const __m128i after = _mm_adds_epu8(before, light);
        m_line[a] = QRgb(_mm_cvtsi128_si32(after));
        m_line[b] = QRgb(_mm_cvtsi128_si32(_mm_shuffle_epi32(after, 1)));
#else
        add(a);
        add(b);
#endif
    }

    void add(int a) const
    {
#if defined(__SSE2__)
        AddedLight::addWhole(m_line[a], QRgb(_mm_cvtsi128_si32(lightOf(a, a))));
#else
        const double dx = a + 0.5 - m_x;
        AddedLight::addWhole(m_line[a], m_light.at(m_edge.coverage(dx * dx + m_dySquared)));
#endif
    }

private:
#if defined(__SSE2__)
    __m128i lightOf(int a, int b) const
    {
        const __m128i pixels = _mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
        const __m128d dx = _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(pixels), m_half), m_xs);
        const __m128d squared = _mm_add_pd(_mm_mul_pd(dx, dx), m_dySquareds);
        // DiscEdge::coverage without its test for pixels beyond the rim: theirs comes out within a rounding
        // error of 0, and their light rounds to 0 all the same. Those wholly inside are held up to 1.
        const __m128d rim = _mm_min_pd(_mm_sub_pd(m_reach, _mm_sqrt_pd(squared)), m_one);
        const __m128d least = _mm_and_pd(_mm_cmple_pd(squared, m_inner), m_one);
        return m_light.pairAt(_mm_max_pd(rim, least));
    }
#endif

    double m_x;
    const DiscEdge& m_edge;
    const DiscLight& m_light;
    QRgb* m_line = nullptr;
    double m_dySquared = 0;
#if defined(__SSE2__)
    // Each twice, as the pairs take them; set once rather than every time a row's loop starts.
    __m128d m_xs = _mm_set1_pd(m_x), m_half = _mm_set1_pd(0.5), m_one = _mm_set1_pd(1.0);
    __m128d m_reach = _mm_set1_pd(m_edge.radius + 0.5), m_inner = _mm_set1_pd(m_edge.inner),
            m_dySquareds = _mm_setzero_pd();
#endif
};

// Adds the rim of a row, the pixels from `from` to `to` but those of the run from `runFrom` to `runTo`
// (empty when `runFrom` is past `to`), pairing the left side's pixels with the right's.
void addRimOfRow(const DiscRim& rim, int from, int runFrom, int runTo, int to)
{
    int left = from, right = to;
    for (; left < runFrom && right > runTo; ++left, --right)
        rim.add(left, right);
    for (; left + 1 < runFrom; left += 2)
        rim.add(left, left + 1);
    for (; right - 1 > runTo; right -= 2)
        rim.add(right - 1, right);
    if (left < runFrom)
        rim.add(left);
    if (right > runTo)
        rim.add(right);
}

// Adds a soft disc of light straight into the premultiplied pixels. Each disc's light adds up to its
// area, so dots smaller than a pixel fade instead of filling it.
void addDisc(const DiscTarget& target, double x, double y, double radius, const DiscColour& color,
             double opacity)
{
    // Discs lie well within an int.
    const auto floorOf = CoveredArea::floorOf;
    const auto ceilOf = CoveredArea::ceilOf;
    const int x0 = std::max(0, floorOf(x - radius - 0.5));
    const int x1 = std::min(target.width - 1, ceilOf(x + radius + 0.5));
    const int y0 = std::max(0, floorOf(y - radius - 0.5));
    const int y1 = std::min(target.height - 1, ceilOf(y + radius + 0.5));
    const DiscEdge edge(radius);
    if (radius >= 1) {
        // Larger discs cover their area closely: no need to count their light. Each row visits only the
        // pixels its chord reaches, and those it finds wholly inside take the same light, added at once.
        const DiscLight light(color, opacity);
        const QRgb whole = light.at(1);
        DiscRim rim(x, edge, light);
        for (int py = y0; py <= y1; ++py) {
            const double dy = py + 0.5 - y;
            const double rest = edge.outer - dy * dy;
            if (rest <= 0)
                continue;
            const double chord = std::sqrt(rest);
            // Pixels whose centres lie on the chord's ends or beyond take no light.
            const int from = std::max(x0, ceilOf(x - chord - 0.5));
            const int to = std::min(x1, floorOf(x + chord - 0.5));
            const auto squared = [&](int px) { return (px + 0.5 - x) * (px + 0.5 - x) + dy * dy; };
            // The run need not hold every pixel inside, only none outside: the rim's pixels inside take
            // full coverage, the same light. So its ends, from its chord, are only checked, not sought.
            int runFrom = to + 1, runTo = to;
            if (edge.inner - dy * dy >= 0) {
                const double half = std::sqrt(edge.inner - dy * dy);
                runFrom = std::max(from, ceilOf(x - half - 0.5));
                runTo = std::min(to, floorOf(x + half - 0.5));
                while (runFrom <= runTo && squared(runFrom) > edge.inner)
                    ++runFrom;
                while (runTo >= runFrom && squared(runTo) > edge.inner)
                    --runTo;
                if (runFrom > runTo)
                    runFrom = to + 1, runTo = to;
            }
            rim.setRow(target.row(py), dy);
            addRimOfRow(rim, from, runFrom, runTo, to);
            AddedLight::addWhole(target.row(py) + runFrom, runTo - runFrom + 1, whole);
        }
        return;
    }
    // A disc smaller than a pixel reaches at most 4 × 4 pixels: their coverage is worked out once, to
    // count the light and then to add it.
    struct Weight {
        int px, py;
        double w;
    };
    std::array<Weight, 16> weights;
    size_t count = 0;
    double total = 0;
    for (int py = y0; py <= y1; ++py) {
        for (int px = x0; px <= x1; ++px) {
            const double dx = px + 0.5 - x, dy = py + 0.5 - y;
            const double w = edge.coverage(dx * dx + dy * dy);
            if (w <= 0)
                continue;
            if (count < weights.size())
                weights[count++] = {px, py, w};
            total += w;
        }
    }
    if (total <= 0)
        return;
    const DiscLight light(color, opacity * std::min(1.0, kPi * radius * radius / total));
    for (size_t i = 0; i < count; ++i)
        AddedLight::addWhole(target.row(weights[i].py)[weights[i].px], light.at(weights[i].w));
}

// Particles add light like the layers around them; since added light does not depend on order, they
// are written into the pixels directly, which is many times faster than 680 painted ellipses.
void addParticles(QImage& target, const Geometry& g, double spin)
{
    static const std::array<DiscColour, 3> hues{DiscColour(kCyan), DiscColour(kIce), DiscColour(kAmber)};
    struct Place {
        Turn lat, lon;
    };
    static const std::vector<Place> places = [] {
        std::vector<Place> list;
        for (const HoloParticle& particle : holoParticleField())
            list.push_back({Turn::of(particle.lat), Turn::of(particle.lon)});
        return list;
    }();
    const Turn turned = Turn::of(spin);
    const double ratio = target.devicePixelRatio();
    const DiscTarget pixels(target);
    const std::vector<HoloParticle>& field = holoParticleField();
    for (size_t i = 0; i < field.size(); ++i) {
        const HoloParticle& particle = field[i];
        const Projected at = project(g, 0.98 * g.r, places[i].lat, places[i].lon + turned);
        const double q = (at.depth + 1) / 2;
        const double diameter = particle.size * (0.55 + 0.9 * q);
        const double alpha = 0.12 + 0.88 * q * q;
        const DiscColour& color = hues[size_t(particle.hue)];
        const double x = at.point.x() * ratio, y = at.point.y() * ratio;
        if (q > 0.7)
            addDisc(pixels, x, y, 1.5 * diameter * ratio, color, 0.25 * alpha);
        addDisc(pixels, x, y, diameter / 2 * ratio, color, alpha);
    }
}

void paintSweep(QPainter& painter, const Geometry& g, double t)
{
    const double y0 = g.cy - g.r + 2 * g.r * std::fmod(t / 3.2, 1.0) - 10;
    const QRectF band(g.cx - g.r, y0, 2 * g.r, 20);
    QLinearGradient light(band.topLeft(), band.bottomLeft());
    light.setColorAt(0.0, faded(kIce, 0));
    light.setColorAt(0.5, faded(kIce, 0.45));
    light.setColorAt(1.0, faded(kIce, 0));
    QPainterPath disc;
    disc.addEllipse(g.centre(), g.r, g.r);
    QPainterPath rect;
    rect.addRect(band);
    painter.fillPath(disc.intersected(rect), light);
}

} // namespace

double HoloRenderer::clockTime()
{
    static const qint64 referenceMs = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - referenceMs) / 1000.0;
}

QImage HoloRenderer::frame(const QSize& size, double t, double energy, qreal devicePixelRatio)
{
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    HoloRenderer renderer;
    renderer.render(image, t, energy);
    return image;
}

HoloRenderer::HoloRenderer() = default;

HoloRenderer::~HoloRenderer()
{
    finishAhead();
}

void HoloRenderer::prepare(const QSize& pixels, qreal ratio, double energy, QImage* first, double t)
{
    finishAhead();
    const bool prepared = m_staticPixels == pixels && m_staticRatio == ratio && m_staticEnergy == energy;
    if (pixels.isEmpty() || (prepared && !first))
        return;
    const auto work = [this, pixels, ratio, energy, first, t] {
        QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
        shape.setDevicePixelRatio(ratio);
        prepareStatics(shape, energy);
        if (first)
            paintFrame(*first, t, energy);
    };
    // On a pool thread when one is free, for the same reason as render(): from any other thread the raster
    // engine hands each larger fill of the still parts and the first frame out to the pool in pieces and
    // waits for them, which at start-up, with the pool's threads also filling the window's first paint,
    // made them take two to three times as long.
    auto task = std::make_shared<std::packaged_task<void()>>(work);
    m_preparing = task->get_future();
    if (!QThreadPool::globalInstance()->tryStart([task] { (*task)(); }))
        m_preparing = std::async(std::launch::async, work);
}

void HoloRenderer::prepareStatics(const QImage& target, double energy)
{
    const bool sized = m_staticPixels == target.size() && m_staticRatio == target.devicePixelRatio();
    if (sized && m_staticEnergy == energy)
        return;
    const Geometry g = geometryOf(target);

    QImage part;
    auto paintInto = [&](Sprite& sprite, QPainter::CompositionMode mode, const auto& draw) {
        if (part.isNull())
            part = blankLike(target);
        else
            part.fill(Qt::transparent);
        {
            QPainter painter(&part);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(mode);
            draw(painter);
        }
        sprite = trimmed(part);
    };
    // The energy follows a microphone's level while recording: then only the glow is drawn again, on a
    // picture of its own size (shifted by whole pixels, it is drawn the same).
    auto paintGlow = [&] {
        const qreal ratio = target.devicePixelRatio();
        const double reach = 0.55 * g.r + 1;
        const QRect area =
            QRectF((g.cx - reach) * ratio, (g.cy - reach) * ratio, 2 * reach * ratio, 2 * reach * ratio)
                .toAlignedRect()
                .intersected(target.rect());
        m_coreGlow = {};
        if (area.isEmpty())
            return;
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            painter.translate(-area.topLeft());
            painter.scale(ratio, ratio);
            paintCoreGlow(painter, g, energy);
        }
        image.setDevicePixelRatio(ratio);
        m_coreGlow = {image, QPointF(area.topLeft()) / ratio};
    };
    if (sized) {
        m_staticEnergy = energy;
        paintGlow();
        return;
    }
    m_staticPixels = target.size();
    m_staticRatio = target.devicePixelRatio();
    m_staticEnergy = energy;
    // One part after another, each on the same picture of the whole core, cleared in between, of which only
    // its trimmed sprite is kept: a fresh picture for each would cost as much again in new memory to fill.
    paintInto(m_platformBack, QPainter::CompositionMode_SourceOver,
              [&](QPainter& p) { paintPlatformBack(p, g); });
    paintInto(m_beam, QPainter::CompositionMode_SourceOver, [&](QPainter& p) { paintBeam(p, g); });
    paintInto(m_platformFront, QPainter::CompositionMode_SourceOver,
              [&](QPainter& p) { paintPlatformFront(p, g, target); });
    paintInto(m_aura, QPainter::CompositionMode_SourceOver, [&](QPainter& p) { fillAura(p, g, 1.0); });
    paintInto(m_fixedLight, QPainter::CompositionMode_Plus, [&](QPainter& p) { paintFixedLight(p, g); });
    paintGlow();
}

HoloRenderer::Sprite HoloRenderer::trimmed(const QImage& full)
{
    const int width = full.width();
    const auto line = [&](int y) { return reinterpret_cast<const QRgb*>(full.constScanLine(y)); };
    const auto blank = [&](int y) {
        const QRgb* pixels = line(y);
        return std::all_of(pixels, pixels + width, [](QRgb pixel) { return pixel == 0; });
    };
    int top = 0, bottom = full.height() - 1;
    while (top <= bottom && blank(top))
        ++top;
    if (top > bottom)
        return {};
    while (blank(bottom))
        --bottom;
    // Each row need only be read as far in from either side as the columns found so far.
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb* pixels = line(y);
        for (int x = 0; x < left; ++x) {
            if (pixels[x] != 0) {
                left = x;
                break;
            }
        }
        for (int x = width - 1; x > right; --x) {
            if (pixels[x] != 0) {
                right = x;
                break;
            }
        }
    }
    const QRect used(QPoint(left, top), QPoint(right, bottom));
    Sprite sprite{full.copy(used), QPointF(used.topLeft()) / full.devicePixelRatio()};
    sprite.image.setDevicePixelRatio(full.devicePixelRatio());
    return sprite;
}

void HoloRenderer::draw(QPainter& painter, const Sprite& sprite, qreal opacity)
{
    if (sprite.image.isNull() || opacity <= 0)
        return;
    painter.setOpacity(std::min<qreal>(opacity, 1));
    painter.drawImage(sprite.offset, sprite.image);
    painter.setOpacity(1);
}

void HoloRenderer::render(QImage& target, double t, double energy)
{
    // Drawn from the main thread, the raster engine splits every larger fill across the global thread
    // pool and waits for the pieces; for a frame of many small fills that hand-off costs more than the
    // drawing. From a pool thread it draws serially, so the frame is drawn on one when one is free.
    finishAhead();
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool->contains(QThread::currentThread())) {
        QSemaphore done;
        if (pool->tryStart([&] {
                paintFrame(target, t, energy);
                done.release();
            })) {
            done.acquire();
            return;
        }
    }
    paintFrame(target, t, energy);
}

bool HoloRenderer::renderAhead(QImage& target, double t, double energy)
{
    finishAhead();
    // On a pool thread for the same reason as render(); started there, it costs the caller no wake-up
    // of its own when the frame is done, which waiting for it does.
    m_drawingAhead = QThreadPool::globalInstance()->tryStart([this, &target, t, energy] {
        paintFrame(target, t, energy);
        m_aheadDrawn.release();
    });
    return m_drawingAhead;
}

void HoloRenderer::finishAhead()
{
    if (m_drawingAhead) {
        m_aheadDrawn.acquire();
        m_drawingAhead = false;
    }
    if (m_preparing.valid())
        m_preparing.get();
}

void HoloRenderer::paintFrame(QImage& target, double t, double energy)
{
    target.fill(Qt::transparent);
    m_drawnArea = QRect();
    m_changingArea = QRect();
    if (target.isNull())
        return;
    prepareStatics(target, energy);
    const Geometry g = geometryOf(target);
    const double speed = 1 + 1.5 * energy;

    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);

    // Whatever moves stays within the outer ticks and the orbits' beads; the beam, the aura and the core
    // glow change their strength within their sprites. The other still parts look the same in every frame.
    const double reach = 1.75 * g.r + 10;
    QRectF changing(g.cx - reach, g.cy - reach, 2 * reach, 2 * reach);
    for (const Sprite* sprite : {&m_beam, &m_aura, &m_coreGlow}) {
        if (!sprite->image.isNull())
            changing |= QRectF(sprite->offset, sprite->image.deviceIndependentSize());
    }
    QRectF drawn = changing;
    for (const Sprite* sprite : {&m_platformBack, &m_platformFront, &m_fixedLight}) {
        if (!sprite->image.isNull())
            drawn |= QRectF(sprite->offset, sprite->image.deviceIndependentSize());
    }

    // Platform and aura blend normally.
    draw(painter, m_platformBack);
    draw(painter, m_beam, beamOpacity(t));
    draw(painter, m_platformFront);
    const double aura = auraOpacity(t, energy);
    if (aura <= 1) {
        draw(painter, m_aura, aura);
    } else {
        fillAura(painter, g, aura);
        const QRectF whole(g.cx - 2.1 * g.r, g.cy - 2.1 * g.r, 4.2 * g.r, 4.2 * g.r);
        changing |= whole;
        drawn |= whole;
    }
    const qreal ratio = target.devicePixelRatio();
    const auto inPixels = [&](const QRectF& area) {
        return QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().intersected(target.rect());
    };
    m_drawnArea = inPixels(drawn);
    m_changingArea = inPixels(changing);

    // Everything above the aura adds light. Sums of non-negative light capped at full are the same in any
    // order, so the parts that never move are added together from one picture.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    draw(painter, m_fixedLight);
    draw(painter, m_coreGlow);
    paintInstrumentRings(painter, target, g, t, speed, energy);
    paintOrbits(painter, target, g, t, speed, false);
    const double spin = wrapAngle(0.35 * t * speed);
    paintWireframe(painter, target, g, spin);
    paintSweep(painter, g, t);
    paintOrbits(painter, target, g, t, speed, true);
    painter.end();
    addParticles(target, g, spin);
}
