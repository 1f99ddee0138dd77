#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// One statistic tile: a large glowing figure over a small caption in capitals, both aligned on the
// leading or the trailing edge. The widget keeps glowPadding() free on every side for the figure's
// glow; place it with a BleedLayout so that what shows lines up with its neighbours.
class CoreStat : public QWidget {
    Q_OBJECT

public:
    CoreStat(const QString& value, const QString& label, const QColor& color, bool trailing,
             QWidget* parent = nullptr);

    void setValue(const QString& value);
    // Whether the caption sits on a plate (CaptionPlate), for a tile that stands over a moving picture.
    void setCaptionPlate(bool plate);
    QString value() const { return m_value; }
    QString label() const { return m_label; }
    QColor color() const { return m_color; }
    bool trailing() const { return m_trailing; }

    static int glowPadding();
    // Where the caption's line is, in the widget.
    QRect labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the caption's line is, unrounded.
    QRectF labelBox() const;

    QString m_value;
    QString m_label;
    QColor m_color;
    bool m_trailing;
    bool m_captionPlate = false;
    QFont m_valueFont;
    QFont m_labelFont;
};
