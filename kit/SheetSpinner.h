#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// An indeterminate progress indicator: a ring of spokes whose brightest one turns. It animates only
// while it is visible.
class SheetSpinner : public QWidget {
    Q_OBJECT

public:
    explicit SheetSpinner(int diameter, const QColor& color, QWidget* parent = nullptr);

    bool isAnimating() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    QColor m_color;
    int m_step = 0;
    QTimer m_timer;
};
