#pragma once

#include "screens/logic/TodoSpace.h"

#include <QWidget>

// The bar chart of the to-dos completed on each of the last seven days: per day its count, a bar
// (today's solid and glowing, the others dimmer) and its weekday's letter. The widget keeps
// glowPadding() free around the chart for the glow; place it with a BleedLayout.
class WeekBars : public QWidget {
    Q_OBJECT

public:
    explicit WeekBars(QWidget* parent = nullptr);

    void setBars(const QList<TodoSpace::WeekBar>& bars);
    const QList<TodoSpace::WeekBar>& bars() const { return m_bars; }

    static constexpr int kHeight = 130;
    static int glowPadding();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<TodoSpace::WeekBar> m_bars;
};
