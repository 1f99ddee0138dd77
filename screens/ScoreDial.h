#pragma once

#include <QWidget>
#include <optional>

// A score from 0 to 10 as a round gauge: a faint track open at the bottom, a glowing arc along it
// to the score, and the figure (or "–" without a score) over its caption in the middle. The gauge is
// kFrame across; the widget keeps glowPadding() free around it for the stroke and its glow.
class ScoreDial : public QWidget {
    Q_OBJECT

public:
    explicit ScoreDial(const QString& label, QWidget* parent = nullptr);

    void setValue(std::optional<qint64> value);
    std::optional<qint64> value() const { return m_value; }
    QString label() const { return m_label; }
    QString figure() const;
    // Where the arc ends as a share of the circle, from the bottom clockwise.
    double arcEnd() const;

    static constexpr int kFrame = 78;
    static int glowPadding();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    std::optional<qint64> m_value;
};
