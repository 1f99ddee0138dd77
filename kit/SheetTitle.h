#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// One line of text with a soft glow of its own colour family behind it: the sheets' headings and the
// pairing code. The widget keeps glowPadding() free around the text so that the glow is not cut off.
class SheetTitle : public QWidget {
    Q_OBJECT

public:
    SheetTitle(const QString& text, const QFont& font, const QColor& color, const QColor& glow,
               qreal glowRadius, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    int glowPadding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF textSize() const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    QColor m_glow;
    qreal m_glowRadius;
};
