#pragma once

#include "kit/HoloRenderer.h"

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

    QSize sizeHint() const override { return QSize(340, 340); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    double m_energy;
    bool m_reduceMotion;
    QTimer m_timer;
    HoloRenderer m_renderer;
    double m_opacity = 1;
    bool m_painted = false;
};
