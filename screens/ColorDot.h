#pragma once

#include <QColor>
#include <QWidget>

// A small filled circle: a project's colour, a legend's swatch, the mark before a loop.
class ColorDot : public QWidget {
    Q_OBJECT

public:
    ColorDot(int diameter, const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
