#pragma once

#include "screens/logic/AttentionRows.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// Where the words went: a thin stacked bar of the most mentioned projects and people, each in its
// colour, over a legend of names and shares; a line of text when nothing was mentioned.
class AttentionBar : public QWidget {
    Q_OBJECT

public:
    explicit AttentionBar(QWidget* parent = nullptr);

    void setRows(const AttentionRows::Rows& rows);
    const AttentionRows::Rows& rows() const { return m_rows; }
    // The legend's lines as shown, "name share" each.
    QStringList legend() const;
    // The segments as drawn in the bar, left to right.
    QList<QRectF> segments() const;

    static constexpr int kBarHeight = 10;

private:
    class Strip;

    AttentionRows::Rows m_rows;
    Strip* m_strip;
    QVBoxLayout* m_legend;
    QLabel* m_empty;
};
