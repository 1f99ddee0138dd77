#pragma once

#include <QWidget>

// The backdrop of the window, the store-failure screen, the sheets and the overlays: a deep radial
// gradient under a faint cyan grid and scan lines. It is a plain container: give it a layout or children.
class HUDBackground : public QWidget {
    Q_OBJECT

public:
    explicit HUDBackground(QWidget* parent = nullptr);

    // Paints the backdrop over `rect`, for widgets that draw their own. Backdrops of one size share
    // one picture, rendered once.
    static void paint(QPainter& painter, const QRectF& rect);
    // That shared picture.
    static QPixmap picture(const QSize& size, qreal devicePixelRatio = 1.0);
    // Starts drawing the shared picture of `size` on another thread, for a first frame that is about
    // to need it; painting it takes it from there (waiting for the rest of the drawing).
    static void prepare(const QSize& size, qreal devicePixelRatio = 1.0);

    // The backdrop of an area of `size` logical pixels, opaque. It is drawn in `bands` strips of rows
    // at once (0: as many as the global thread pool has threads); the pixels are the same either way.
    static QImage render(const QSize& size, qreal devicePixelRatio = 1.0, int bands = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_picture; // the shared picture of its size
    bool m_painted = false;
};
