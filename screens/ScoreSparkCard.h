#pragma once

#include "kit/HUDPanel.h"
#include "model/ScoreDimension.h"

class HUDLabel;
class QLabel;
class SheetTitle;
class Sparkline;

// One dimension over the window: its label, the change of the latest week when there is one, the
// glowing average and a sparkline of the values.
class ScoreSparkCard : public HUDPanel {
    Q_OBJECT

public:
    explicit ScoreSparkCard(ScoreDimension dimension, QWidget* parent = nullptr);

    // The dimension's scores, oldest first.
    void setValues(const QList<qint64>& values);

    ScoreDimension dimension() const { return m_dimension; }
    QString averageText() const;
    // Empty while hidden.
    QString markerText() const;
    QColor markerColor() const;
    Sparkline* sparkline() const { return m_sparkline; }

private:
    ScoreDimension m_dimension;
    HUDLabel* m_label;
    QLabel* m_marker;
    SheetTitle* m_average;
    Sparkline* m_sparkline;
};
