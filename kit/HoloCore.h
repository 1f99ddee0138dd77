#pragma once

#include "kit/HoloRenderer.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The animated particle core. It fills the frame its parent gives it and repaints at the display's
// refresh rate while it is shown. With reduce motion on, it stands still at time 0. It is decoration
// only and hidden from assistive technology.
class HoloCore : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double energy READ energy WRITE setEnergy)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion)

public:
    explicit HoloCore(double energy = 0, QWidget* parent = nullptr);
    ~HoloCore() override;

    double energy() const { return m_energy; }
    void setEnergy(double energy);

    // Starts from the desktop-wide switch (the environment variable QUORVEL_REDUCE_MOTION=1).
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    static bool systemReduceMotion();

    // Whether the frame timer runs (only while shown and moving).
    bool isAnimating() const { return m_timer.isActive(); }

    // The time the next paint shows: 0 with reduce motion, else the clock.
    double frameTime() const;

    // How opaque the core is drawn, 0 to 1: what fades it with its overlay.
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    // Whether the core draws what lies beneath it itself, from a picture of it taken once for each
    // place and size, and covers its whole area. Qt then repaints nothing under the core with each of
    // its frames, which otherwise costs more than the frame. Only for a core over something still:
    // the picture is not taken again while the core stays where it is. Off by default.
    bool drawsBackdrop() const { return m_drawsBackdrop; }
    void setDrawsBackdrop(bool draws);
    // Takes the picture of what lies beneath again at the next paint, for when that has changed.
    void refreshBackdrop();

    // The area, in `widget`'s coordinates, that shown cores drawing their own backdrop cover over it: a
    // backdrop need not paint there, as the cores paint all of it after it.
    static QRegion areaCoveredOver(const QWidget* widget);

    QSize sizeHint() const override { return QSize(340, 340); }

    // Starts drawing the still parts of frames of `size` on another thread now, and then the first frame,
    // for a core that is yet to be laid out at that size: its first paint then waits for less.
    void prepareFor(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepare(const QSize& size, bool firstFrame);
    void updateTimer();
    void updateFrame();
    void timeNextFrame();
    void nextFrame();
    bool canShow() const;
    bool isWindowExposedAndCovered() const;
    void paintBackdrop(QPainter& painter);
    void backdropMoved();
    QPixmap pictureBeneath();
    void drawNextFrameAhead();

    double m_energy;
    bool m_reduceMotion;
    QTimer m_timer;
    QElapsedTimer m_frameClock; // since the timer started
    double m_framePeriodMs = 1000.0 / 60;
    qint64 m_nextFrame = 1; // the display frame the timer waits for, counted from its start
    HoloRenderer m_renderer;
    // While frames are timed, the next one is drawn on a pool thread as soon as one is shown, so that the
    // paint finds it ready rather than waiting for it to be drawn.
    QImage m_ahead;
    bool m_aheadStarted = false;
    double m_opacity = 1;
    bool m_painted = false;
    QSize m_prepared; // device pixels of the still parts asked for before the first paint
    bool m_drawsBackdrop = false;
    bool m_hidden = false; // nothing of it could show at the last frame
    QRect m_frameArea;     // where frames change; empty until a frame of this size is shown
    QPixmap m_backdrop;
    QRect m_backdropPlace; // where the picture was taken, in the window
    QSize m_backdropWindow;
    bool m_takingBackdrop = false;
    QPointer<QWidget> m_watchedWindow; // the window's size then: what fills it may follow it
};
