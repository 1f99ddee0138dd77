#pragma once

#include <QColor>
#include <QWidget>

class CornerBrackets;
class QLayout;
class QVBoxLayout;

// A padded, tinted panel with a thin border and corner brackets, around any content. It takes the full
// width it is given and the height of its content, which sits at the top. The panel draws inside a
// margin of bleed() on every side so that the brackets' glow is not cut off.
class HUDPanel : public QWidget {
    Q_OBJECT

public:
    explicit HUDPanel(const QColor& accent, qreal padding = 16, QWidget* parent = nullptr);

    // The panel takes ownership; a previous content is deleted.
    void setContent(QWidget* content);
    void setContentLayout(QLayout* layout);
    QWidget* content() const { return m_content; }

    void setAccent(const QColor& accent);
    QColor accent() const { return m_accent; }

    // The panel's frame inside the widget.
    QRect frameRect() const;
    static int bleed();

    // Paints the panel's fill, border and brackets on `frame`, for widgets that draw their own.
    static void paint(QPainter& painter, const QRectF& frame, const QColor& accent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    CornerBrackets* m_brackets;
};
