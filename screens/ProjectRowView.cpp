/*
 * Paints a project row by hand and reports the size that the painting needs. sizeHint() and
 * paintEvent() use the same fonts, spacing constants and headHeight(), so a change to the
 * arrangement has to be made in both. The row data is copied at construction, and the row has no
 * setter.
 */
#include "screens/ProjectRowView.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kProjectRowViewDot = 6;
constexpr qreal kProjectRowViewSpacing = 8;
constexpr qreal kBarHeight = 3;
constexpr qreal kProjectRowViewBarGlow = 5;

QFont projectRowViewNameFont()
{
    return SheetText::systemFont(14.5, QFont::Medium);
}

QFont countsFont()
{
    return withTracking(monoFont(9, 500), 1);
}

} // namespace

ProjectRowView::ProjectRowView(const ProjectRow& row, QWidget* parent) : QWidget(parent), m_row(row)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString ProjectRowView::countsText() const
{
    return QStringLiteral("%1 open · %2 claude").arg(m_row.open).arg(m_row.claude);
}

int ProjectRowView::glowPadding()
{
    return Glow::margin(kProjectRowViewBarGlow);
}

int ProjectRowView::headHeight() const
{
    // Taking the taller font, rounded up, gives the name and the counts one common box to be
    // centred in.
    return int(std::ceil(
        qMax(QFontMetricsF(projectRowViewNameFont()).height(), QFontMetricsF(countsFont()).height())));
}

QSize ProjectRowView::sizeHint() const
{
    // The counts are measured in capitals, as they are painted. A name of 100 and counts of 80
    // need 6 + 8 + 100 + 8 + 80 = 202, plus the padding on both sides.
    const qreal width = kProjectRowViewDot + kProjectRowViewSpacing +
                        ClampedText::oneLineWidth(QFontMetricsF(projectRowViewNameFont()), m_row.name) +
                        kProjectRowViewSpacing +
                        QFontMetricsF(countsFont()).horizontalAdvance(countsText().toUpper());
    const int pad = glowPadding();
    return QSize(int(std::ceil(width)) + 2 * pad,
                 headHeight() + int(kProjectRowViewSpacing + kBarHeight) + 2 * pad);
}

QSize ProjectRowView::minimumSizeHint() const
{
    // The width may shrink to the bare padding, since paintEvent() shortens the name to fit; the
    // height may not shrink.
    return QSize(2 * glowPadding(), sizeHint().height());
}

void ProjectRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pad = glowPadding();
    const QRectF inner = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    const qreal head = headHeight();
    const qreal midY = inner.top() + head / 2;

    painter.setPen(Qt::NoPen);
    painter.setBrush(projectColorValue(m_row.color));
    painter.drawEllipse(
        QRectF(inner.left(), midY - kProjectRowViewDot / 2, kProjectRowViewDot, kProjectRowViewDot));

    // The counts keep their room; a long name is cut.
    const QString counts = countsText().toUpper();
    const QFontMetricsF countsMetrics(countsFont());
    const qreal countsWidth = countsMetrics.horizontalAdvance(counts);
    painter.setFont(countsFont());
    painter.setPen(Theme::ink3());
    painter.drawText(QRectF(inner.right() - countsWidth, inner.top(), countsWidth, head),
                     Qt::AlignRight | Qt::AlignVCenter, counts);

    const qreal nameLeft = inner.left() + kProjectRowViewDot + kProjectRowViewSpacing;
    // With 200 inside the padding and counts of 80, the name starts at 14 and gets 98. The lower
    // bound of 0 covers rows too narrow for the counts alone.
    const qreal nameWidth = qMax<qreal>(0, inner.right() - countsWidth - kProjectRowViewSpacing - nameLeft);
    painter.setFont(projectRowViewNameFont());
    painter.setPen(Theme::ink());
    painter.drawText(QRectF(nameLeft, inner.top(), nameWidth, head), Qt::AlignLeft | Qt::AlignVCenter,
                     ClampedText::elideRight(QFontMetricsF(projectRowViewNameFont()), m_row.name, nameWidth));

    const QRectF bar(inner.left(), inner.top() + head + kProjectRowViewSpacing, inner.width(), kBarHeight);
    painter.fillRect(bar, Theme::withOpacity(Theme::cyan(), 0.1));
    // Progress outside 0 to 1 is clamped, so 1.4 fills the bar. Rounding gives a whole width:
    // 0.001 of 200 becomes 0, and neither bar nor glow is drawn.
    const qreal filled = std::round(bar.width() * std::clamp(m_row.progress, 0.0, 1.0));
    if (filled > 0) {
        const QSizeF size(filled, kBarHeight);
        // The glow goes first so that the solid bar lies on top of it. The callback draws the
        // shape from its own origin, not at the bar's position.
        Glow::paint(painter, bar.topLeft(), size, kProjectRowViewBarGlow,
                    Theme::withOpacity(Theme::cyan(), 0.8), QStringLiteral("projectbar"),
                    [size](QPainter& shape) { shape.fillRect(QRectF(QPointF(), size), Qt::black); });
        painter.fillRect(QRectF(bar.topLeft(), size), Theme::cyan());
    }
}
