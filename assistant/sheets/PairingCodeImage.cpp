/*
 * Shows a QR image on a white square framed by brackets. The geometry is fixed and does not depend
 * on the image: the code sits inside the square's padding, and the square inside the margin the
 * brackets need. squareRect(), sizeHint() and the brackets' frame margin all rest on the same
 * bleed and have to change together.
 */
#include "assistant/sheets/PairingCodeImage.h"

#include "kit/CornerBrackets.h"
#include "kit/Theme.h"

#include <QPainter>

namespace {

constexpr int kCodeSide = 220;
constexpr int kPairingCodeImagePadding = 14;
// 220 + 2 * 14 = 248.
constexpr int kSquareSide = kCodeSide + 2 * kPairingCodeImagePadding;
constexpr qreal kBracketLength = 14;

} // namespace

PairingCodeImage::PairingCodeImage(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A child widget, so it is deleted with this one and painted over the white square.
    auto* brackets = new CornerBrackets(Theme::cyan(), kBracketLength, this);
    brackets->setFrameMargin(CornerBrackets::bleed());
}

void PairingCodeImage::setImage(const QImage& image)
{
    // A repaint is enough: the size hint stays the same whatever the image measures.
    m_image = image;
    update();
}

QRect PairingCodeImage::squareRect() const
{
    const int b = CornerBrackets::bleed();
    return QRect(b, b, kSquareSide, kSquareSide);
}

QSize PairingCodeImage::sizeHint() const
{
    const int b = CornerBrackets::bleed();
    return QSize(kSquareSide + 2 * b, kSquareSide + 2 * b);
}

void PairingCodeImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect square = squareRect();
    painter.fillRect(square, Qt::white);
    // Nearest-neighbour scaling keeps every module a crisp block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Insetting the 248 square by 14 on each side leaves the 220 target. A null image draws
    // nothing, so the square stays blank until setImage() supplies one.
    painter.drawImage(square.adjusted(kPairingCodeImagePadding, kPairingCodeImagePadding,
                                      -kPairingCodeImagePadding, -kPairingCodeImagePadding),
                      m_image);
}
