#pragma once

#include <QColor>
#include <QWidget>

// A small glowing dot in a colour followed by a caption in capitals. The dot's glow needs a few pixels
// of room on the left: the widget keeps glowPad() clear there.
class StatusDot : public QWidget {
    Q_OBJECT

public:
    StatusDot(const QColor& color, const QString& text, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setText(const QString& text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static int glowPad();
    static QSize sizeFor(const QString& text);
    // Paints dot and caption into `rect` (glow pad included), for widgets that draw their own.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& color, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QString m_text;
};
