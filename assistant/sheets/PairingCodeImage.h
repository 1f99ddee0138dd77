#pragma once

#include <QImage>
#include <QWidget>

// The pairing QR code as the phone's camera wants it: stretched to 220 × 220 without smoothing, on a
// white square padded 14 on every side, with cyan corner brackets on the square. The widget keeps the
// brackets' bleed free around the square.
class PairingCodeImage : public QWidget {
    Q_OBJECT

public:
    explicit PairingCodeImage(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const { return m_image; }
    // The white square inside the widget.
    QRect squareRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
