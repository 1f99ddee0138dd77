/*
 * Measures and paints one line of capitals on a bordered plate; sizing and painting share the
 * font, the capitals and the padding, so a widget given its size hint fits its text.
 */
#include "app/NoticeBanner.h"

#include "kit/Fonts.h"
#include "kit/SizedText.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kPaddingX = 16;
constexpr qreal kPaddingY = 10;

QFont bannerFont()
{
    return withTracking(monoFont(10.5, 600), 1.4);
}

} // namespace

NoticeBanner::NoticeBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noticeBanner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Keeps the text as given, also for screen readers; capitals are made only when measuring and
// painting.
void NoticeBanner::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize NoticeBanner::sizeHint() const
{
    const QSizeF text = SizedText::size(bannerFont(), m_text.toUpper());
    // Rounds up so that no fraction is cut: a text 100.2 wide gives 133.
    return QSize(int(std::ceil(text.width() + 2 * kPaddingX)), int(std::ceil(text.height() + 2 * kPaddingY)));
}

void NoticeBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.02f, 0.06f, 0.09f, 0.96f));
    painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.5), 1));
    // Half a pixel inward puts the one-pixel line wholly inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Theme::ink());
    SizedText::draw(painter, QRectF(rect()).adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY),
                    Qt::AlignCenter, m_text.toUpper(), bannerFont());
}
