#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// Four glowing corner marks on a frame. As a widget it is an overlay on `target`: it covers the target,
// stays above its other children and lets every click through. The marks sit on the target's edges
// inset by frameMargin(); half of each stroke and the glow lie outside the frame, so a target that
// wants them whole keeps that margin free around what it draws.
class CornerBrackets : public QWidget {
    Q_OBJECT

public:
    CornerBrackets(const QColor& color, qreal length, QWidget* target);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setLength(qreal length);
    qreal length() const { return m_length; }
    void setFrameMargin(int margin);
    int frameMargin() const { return m_frameMargin; }

    // Paints the marks on `frame` (arms of `length`, not clamped on small frames).
    static void paint(QPainter& painter, const QRectF& frame, const QColor& color, qreal length);

    // Room the stroke and glow need outside the frame.
    static int bleed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    qreal m_length;
    int m_frameMargin = 0;
};
