#pragma once

#include <QList>
#include <QWidget>

// A dimension's scores as a glowing cyan line on the scale 0 (bottom) to 10 (top), oldest at the left,
// with a dot on the latest; with fewer than two values a faint flat rule. The line is drawn in an
// area kHeight high; the widget keeps bleed() free around it for the glow and the dot.
class Sparkline : public QWidget {
    Q_OBJECT

public:
    explicit Sparkline(QWidget* parent = nullptr);

    void setValues(const QList<qint64>& values);
    const QList<qint64>& values() const { return m_values; }
    // The area the line runs in.
    QRectF area() const;

    static constexpr int kHeight = 44;
    static int bleed();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<qint64> m_values;
};
