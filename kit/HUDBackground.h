#pragma once

#include <QWidget>

// The backdrop of the window, the store-failure screen, the sheets and the overlays: a deep radial
// gradient under a faint cyan grid and scan lines. It is a plain container: give it a layout or children.
//
// It is drawn where it is needed rather than kept as a picture: a window-sized picture holds several
// megabytes for as long as the window lives, and drawing the gradient and one small tile of the grid
// over an update's area costs little more than copying that area from a picture.
class HUDBackground : public QWidget {
    Q_OBJECT

public:
    explicit HUDBackground(QWidget* parent = nullptr);

    // Paints the backdrop of an area `rect`, for widgets that draw their own. Only what the painter's
    // clip leaves of `rect` is drawn.
    static void paint(QPainter& painter, const QRectF& rect);

    // The backdrop of an area of `size` logical pixels, opaque: what paint() draws.
    static QImage render(const QSize& size, qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;
};
