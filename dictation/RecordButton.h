#pragma once

#include <QAbstractButton>
#include <QPixmap>

// The talk overlay's round record button: a ring that widens with the microphone level around a red
// glowing disc with the symbol of what a press does. It draws no bezel of its own.
class RecordButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecordButton(QWidget* parent = nullptr);

    float level() const { return m_level; }
    void setLevel(float level);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // The ring's diameter: 118 in silence, 158 at full level.
    qreal ringDiameter() const { return 118 + 40 * m_level; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QPixmap ring() const;
    QPixmap disc() const;

    float m_level = 0;
    // The glowing disc and its symbol: drawn again with every frame of the core beneath, so kept.
    mutable QPixmap m_disc;
    mutable QString m_discSymbol;
    // The ring at its last diameter, for the same reason.
    mutable QPixmap m_ring;
    mutable qreal m_ringDiameter = 0;
    QString m_symbol = QStringLiteral("mic.fill");
};
