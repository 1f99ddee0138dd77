/*
 * Shows an endless busy ring driven by one timer that runs between the show and hide events. Each
 * tick advances a step counter and asks for a repaint, and painting derives the fade of the spokes
 * from that counter alone.
 */
#include "kit/SheetSpinner.h"

#include <QPainter>

namespace {

constexpr int kSpokes = 12;
constexpr int kStepMilliseconds = 80;

} // namespace

SheetSpinner::SheetSpinner(int diameter, const QColor& color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_color(color)
{
    setFixedSize(diameter, diameter);
    m_timer.setInterval(kStepMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void SheetSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_diameter / 2.0;
    painter.translate(radius, radius);
    QPen pen(m_color, std::max(1.5, m_diameter / 11.0), Qt::SolidLine, Qt::RoundCap);
    // Adding kSpokes keeps the remainder from going negative: at step 2, spoke 3 has age 11, the
    // oldest. Its alpha factor is 1 - 0.75 * 11 / 11 = 0.25, so no spoke vanishes entirely.
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke of the current step is brightest; those behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor color = m_color;
        color.setAlphaF(m_color.alphaF() * (1.0 - 0.75 * age / (kSpokes - 1)));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}

void SheetSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void SheetSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}
