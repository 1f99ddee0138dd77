#include "kit/CornerBrackets.h"

#include "kit/Glow.h"
#include "kit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <utility>

namespace {

constexpr qreal kLineWidth = 2;
constexpr qreal kCornerBracketsGlowRadius = 5;
constexpr qreal kGlowOpacity = 0.8;

// The top-left mark; the others are its mirror images.
QPainterPath cornerPath(qreal l)
{
    QPainterPath path;
    path.moveTo(0, l);
    path.lineTo(0, 0);
    path.lineTo(l, 0);
    return path;
}

// The corners as (right, bottom) flags, and the mirroring that takes the top-left mark to a corner
// of a frame `w` by `h` whose top-left is the origin.
constexpr std::pair<int, int> kCorners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

QTransform toCorner(int right, int bottom, qreal w, qreal h)
{
    return QTransform(right ? -1 : 1, 0, 0, bottom ? -1 : 1, right * w, bottom * h);
}

QPainterPath bracketsPath(qreal w, qreal h, qreal l)
{
    QPainterPath path;
    for (const auto& [right, bottom] : kCorners)
        path.addPath(toCorner(right, bottom, w, h).map(cornerPath(l)));
    return path;
}

QPen bracketsPen(const QColor& color)
{
    QPen pen(color, kLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

CornerBrackets::CornerBrackets(const QColor& color, qreal length, QWidget* target)
    : QWidget(target), m_color(color), m_length(length)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (target) {
        target->installEventFilter(this);
        setGeometry(target->rect());
    }
    raise();
}

void CornerBrackets::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void CornerBrackets::setLength(qreal length)
{
    m_length = length;
    update();
}

void CornerBrackets::setFrameMargin(int margin)
{
    m_frameMargin = margin;
    update();
}

int CornerBrackets::bleed()
{
    return Glow::margin(kCornerBracketsGlowRadius) + int(kLineWidth / 2);
}

void CornerBrackets::paint(QPainter& painter, const QRectF& frame, const QColor& color, qreal length)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    const qreal half = kLineWidth / 2;
    const QColor glow = Theme::withOpacity(color, kGlowOpacity);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow of `marks` drawn from the painter's origin, whose strokes fill `area` from (-half, -half).
    const auto glowOf = [&](const QPainterPath& marks, const QSizeF& area, const QString& key) {
        Glow::paint(painter, QPointF(-half, -half), area, kCornerBracketsGlowRadius, glow, key,
                    [&](QPainter& shape) {
                        shape.translate(half, half);
                        shape.strokePath(marks, bracketsPen(Qt::black));
                    });
    };
    painter.translate(frame.topLeft());
    // Where the corners' glows cannot meet, the frame's glow is theirs side by side: one small picture of
    // a corner, mirrored into place, serves every frame, where a picture of the whole frame would be
    // mostly empty and kept once for every size a frame takes.
    const qreal reach = length + Glow::margin(kCornerBracketsGlowRadius);
    if (w >= 2 * reach && h >= 2 * reach) {
        for (const auto& [right, bottom] : kCorners) {
            painter.save();
            painter.setTransform(toCorner(right, bottom, w, h), true);
            glowOf(cornerPath(length), QSizeF(length + half, length + half),
                   QStringLiteral("bracket.%1").arg(length));
            painter.restore();
        }
    } else {
        glowOf(bracketsPath(w, h, length), QSizeF(w + kLineWidth, h + kLineWidth),
               QStringLiteral("brackets.%1").arg(length));
    }
    painter.strokePath(bracketsPath(w, h, length), bracketsPen(color));
    painter.restore();
}

bool CornerBrackets::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void CornerBrackets::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame =
        QRectF(rect()).adjusted(m_frameMargin, m_frameMargin, -m_frameMargin, -m_frameMargin);
    paint(painter, frame, m_color, m_length);
}
