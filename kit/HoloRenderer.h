#pragma once

#include <QImage>
#include <QSemaphore>
#include <QSize>
#include <future>

// Draws frames of the particle core. A frame is a pure function of the animation time, the size and the
// energy; the renderer only keeps the parts that do not move (per size and energy) to draw them faster.
class HoloRenderer {
public:
    HoloRenderer();
    ~HoloRenderer();
    HoloRenderer(const HoloRenderer&) = delete;
    HoloRenderer& operator=(const HoloRenderer&) = delete;

    // Starts drawing the parts that do not move for frames of `pixels` device pixels at `ratio` and
    // `energy` on another thread, so that the first frame of that size waits for less. With `first` (an
    // image of that size and ratio), the thread then draws the frame at time `t` into it too, as
    // renderAhead() does: until finishAhead() returns it must be left alone. The next render waits for
    // it to finish.
    void prepare(const QSize& pixels, qreal ratio, double energy, QImage* first = nullptr, double t = 0);

    // Clears `target` (ARGB32_Premultiplied; its device pixel ratio is honoured) and paints the frame at
    // time `t` seconds. The core mixes additively inside its own transparent picture, which callers then
    // draw over whatever lies beneath.
    void render(QImage& target, double t, double energy);

    // Starts drawing the frame at time `t` into `target` on a pool thread and returns at once, so that a
    // frame wanted at the next display frame is ready by then and the caller need not wait for it.
    // Returns false, drawing nothing, when no pool thread is free. Until finishAhead() returns (every
    // other call waits for the frame too) `target` must be left alone and the getters not read.
    bool renderAhead(QImage& target, double t, double energy);
    // Waits for the frame renderAhead() or prepare() started, if one is being drawn. The getters then
    // describe it.
    void finishAhead();

    // The device pixels of the target the last render drew into: nothing beyond them is ever drawn at
    // this size, so a frame need only be shown there.
    QRect drawnArea() const { return m_drawnArea; }
    // The part of drawnArea() where frames of this size and energy differ from one another: beyond it
    // every frame draws the same pixels, so once shown they need not be shown again.
    QRect changingArea() const { return m_changingArea; }

    // One frame as a new image of `size` logical pixels.
    static QImage frame(const QSize& size, double t, double energy, qreal devicePixelRatio = 1.0);

    // The animation clock: seconds since 1 January 2001, 00:00 UTC.
    static double clockTime();

private:
    // A still part, cut to the pixels it covers so that drawing it each frame touches no more.
    struct Sprite {
        QImage image;
        QPointF offset; // logical position of the image in the frame
    };
    void paintFrame(QImage& target, double t, double energy);
    void prepareStatics(const QImage& target, double energy);
    static Sprite trimmed(const QImage& full);
    static void draw(QPainter& painter, const Sprite& sprite, qreal opacity = 1.0);

    QSize m_staticPixels;
    qreal m_staticRatio = 0;
    double m_staticEnergy = -1;
    Sprite m_platformBack;  // ellipses and spokes, under the beam
    Sprite m_beam;          // the beam at full strength
    Sprite m_platformFront; // the flatter ellipses, their glow and the lens
    Sprite m_aura;          // the aura at full strength
    Sprite m_fixedLight;    // everything additive that does not move but the core glow
    Sprite m_coreGlow;      // the core glow, whose strength follows the energy
    QRect m_drawnArea;
    QRect m_changingArea;
    std::future<void> m_preparing; // valid while a preparation started by prepare() may run
    QSemaphore m_aheadDrawn;       // released when the frame renderAhead() started is drawn
    bool m_drawingAhead = false;
};
