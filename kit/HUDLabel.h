#pragma once

#include <QColor>
#include <QWidget>

// A section label row: a small glowing cyan bar, the title in capitals in `color`, and an optional meta
// text in capitals at the trailing end. The row takes the full width it is offered.
class HUDLabel : public QWidget {
    Q_OBJECT

public:
    explicit HUDLabel(const QString& title, const QString& meta = {}, const QColor& color = {},
                      QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    // An empty meta is no meta.
    void setMeta(const QString& meta);
    QString meta() const { return m_meta; }
    // An invalid colour stands for ink.
    void setColor(const QColor& color);
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Paints the row into `rect`, for widgets that draw their own.
    static void paint(QPainter& painter, const QRectF& rect, const QString& title, const QString& meta,
                      const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_meta;
    QColor m_color;
};
