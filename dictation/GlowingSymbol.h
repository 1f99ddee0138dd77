#pragma once

#include <QColor>
#include <QWidget>

// A symbol icon drawn large in one colour with a soft glow of the same colour around it.
class GlowingSymbol : public QWidget {
    Q_OBJECT
public:
    GlowingSymbol(const QString& symbol, int size, const QColor& color, qreal glowOpacity, qreal glowRadius,
                  QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_color;
    qreal m_glowOpacity;
    qreal m_glowRadius;
};
