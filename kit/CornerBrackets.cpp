#include "kit/CornerBrackets.h"

#include "kit/Glow.h"
#include "kit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kLineWidth = 2;
constexpr qreal kGlowRadius = 5;
constexpr qreal kGlowOpacity = 0.8;

QPainterPath bracketsPath(qreal w, qreal h, qreal l)
{
    QPainterPath path;
    path.moveTo(0, l);
    path.lineTo(0, 0);
    path.lineTo(l, 0);
    path.moveTo(w - l, 0);
    path.lineTo(w, 0);
    path.lineTo(w, l);
    path.moveTo(w, h - l);
    path.lineTo(w, h);
    path.lineTo(w - l, h);
    path.moveTo(l, h);
    path.lineTo(0, h);
    path.lineTo(0, h - l);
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
    return Glow::margin(kGlowRadius) + int(kLineWidth / 2);
}

void CornerBrackets::paint(QPainter& painter, const QRectF& frame, const QColor& color, qreal length)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    const qreal half = kLineWidth / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Glow::paint(painter, frame.topLeft() - QPointF(half, half), QSizeF(w + kLineWidth, h + kLineWidth),
                kGlowRadius, Theme::withOpacity(color, kGlowOpacity),
                QStringLiteral("brackets.%1").arg(length), [&](QPainter& shape) {
                    shape.translate(half, half);
                    shape.strokePath(bracketsPath(w, h, length), bracketsPen(Qt::black));
                });
    painter.translate(frame.topLeft());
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
