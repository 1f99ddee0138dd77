/*
 * Draws the button from two kept pixmaps, the ring and the glowing disc, so that a repaint caused
 * from outside mostly just copies them. A new level changes only the ring's diameter and a new
 * symbol only the disc; both merely ask for a repaint, and the pixmap concerned is redrawn when
 * paintEvent() next fetches it. The widget's size allows for the largest ring, so the layout stays
 * still while the level moves.
 */
#include "dictation/RecordButton.h"

#include "kit/Glow.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace {

constexpr qreal kDisc = 96;
constexpr qreal kGlowRadius = 20;
constexpr qreal kLargestRing = 158;
constexpr int kSymbolSize = 30;

} // namespace

RecordButton::RecordButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("recordButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus); // Space belongs to the overlay, not to a focused button
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RecordButton::setLevel(float level)
{
    // Clamped before the comparison, so levels of 1.2 and then 1.5 both count as 1 and cause no
    // second repaint.
    level = std::clamp(level, 0.0f, 1.0f);
    if (level == m_level)
        return;
    m_level = level;
    update();
}

void RecordButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

QSize RecordButton::sizeHint() const
{
    // Takes the wider of the full ring and the disc with its glow. The extra 4 leaves 2 on each
    // side, enough for the ring's pen, which reaches 0.75 past the circle.
    const int side = int(std::max(kLargestRing, kDisc + 2 * Glow::margin(kGlowRadius))) + 4;
    return {side, side};
}

bool RecordButton::hitButton(const QPoint& pos) const
{
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    // The area that takes a press grows with the ring: radius 59 in silence, 79 at full level. A
    // point 50 across and 40 down from the centre gives 4100, outside 59 squared (3481) but inside
    // 79 squared (6241).
    const qreal radius = std::max(ringDiameter(), kDisc) / 2;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void RecordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();

    // This pixmap is as large as the widget, so it goes at the corner; the disc's is smaller and
    // has to be centred.
    painter.drawPixmap(0, 0, ring());
    const QPixmap picture = disc();
    painter.drawPixmap(centre - QPointF(picture.deviceIndependentSize().width() / 2,
                                        picture.deviceIndependentSize().height() / 2),
                       picture);
}

QPixmap RecordButton::ring() const
{
    // Stroked with every frame of the core beneath, the ring cost more than the frame's own drawing
    // (the painter shares a stroke of this size out to other threads): it is drawn once per diameter.
    const qreal ratio = devicePixelRatioF();
    const qreal diameter = ringDiameter();
    // Diameter, pixel ratio and widget size must all match, so a move to a screen with another
    // scale draws the ring anew.
    if (!m_ring.isNull() && m_ringDiameter == diameter && m_ring.devicePixelRatio() == ratio &&
        m_ring.deviceIndependentSize() == QSizeF(size()))
        return m_ring;
    // Allocated in device pixels: a side of 162 at ratio 2 takes 324. Setting the ratio keeps the
    // drawing below in widget units.
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The block ends this painter before the pixmap is kept and handed out.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).center(), diameter / 2, diameter / 2);
    }
    m_ring = picture;
    m_ringDiameter = diameter;
    return m_ring;
}

QPixmap RecordButton::disc() const
{
    const qreal ratio = devicePixelRatioF();
    if (!m_disc.isNull() && m_discSymbol == m_symbol && m_disc.devicePixelRatio() == ratio)
        return m_disc;
    const int margin = Glow::margin(kGlowRadius);
    const QSizeF size(kDisc + 2 * margin, kDisc + 2 * margin);
    QPixmap picture((size * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(size.width() / 2, size.height() / 2);
        const QRectF disc(centre - QPointF(kDisc / 2, kDisc / 2), QSizeF(kDisc, kDisc));
        // The glow is laid down first and the disc painted over it.
        Glow::paint(painter, disc.topLeft(), disc.size(), kGlowRadius,
                    Theme::withOpacity(Theme::accent(), 0.9), QStringLiteral("recordDisc"),
                    [&](QPainter& shape) {
                        shape.setRenderHint(QPainter::Antialiasing);
                        shape.setPen(Qt::NoPen);
                        shape.setBrush(Qt::black);
                        shape.drawEllipse(QRectF(QPointF(0, 0), disc.size()));
                    });
        // The gradient's radius of 50 is slightly more than the disc's 48, so the rim stops at 96%
        // of the way to the darker red.
        QRadialGradient fill(centre, 50);
        fill.setColorAt(0, QColor::fromRgbF(1.0f, 0.45f, 0.40f));
        fill.setColorAt(1, QColor::fromRgbF(0.85f, 0.12f, 0.10f));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(disc);
        const QPixmap symbol = SymbolIcons::pixmap(m_symbol, kSymbolSize, Qt::white, ratio);
        // Without a picture for the symbol the plain disc is drawn, and kept under that name.
        if (!symbol.isNull())
            painter.drawPixmap(QPointF(centre.x() - kSymbolSize / 2.0, centre.y() - kSymbolSize / 2.0),
                               symbol);
    }
    m_disc = picture;
    m_discSymbol = m_symbol;
    return m_disc;
}
