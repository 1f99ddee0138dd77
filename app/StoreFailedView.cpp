#include "app/StoreFailedView.h"

#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

qreal widestLine(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

StoreFailedView::StoreFailedView(const QString& error, std::function<void()> onRetry, QWidget* parent)
    : HUDBackground(parent), m_column(new QWidget(this)),
      m_title(new QLabel(QStringLiteral("COULDN'T OPEN YOUR JOURNAL"), m_column)),
      m_error(new QLabel(m_column)), m_retrySlot(new QWidget(m_column)),
      m_retry(new HUDButton(QStringLiteral("Try again"), true, Theme::cyan(), m_column)),
      m_onRetry(std::move(onRetry))
{
    m_title->setFont(displayFont(QStringLiteral("Rajdhani-Bold"), 34));
    setTextColor(m_title, Theme::ink());

    // Shown exactly as the error describes itself: never interpreted as rich text.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(monoFont(11, 500));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_error->setCursor(Qt::IBeamCursor);
    setTextColor(m_error, Theme::ink3());

    connect(m_retry, &HUDButton::clicked, this, [this] {
        // A copy: the action may replace itself (or this screen) while it runs.
        if (const std::function<void()> retry = m_onRetry)
            retry();
    });

    // The button's glow reaches past its body. The layout holds a stand-in of the body's size, so the
    // body lines up with the text above it, and the button sits over it with its glow in the column's
    // margin.
    const int bleed = m_retry->buttonStyle().bleed();
    m_retrySlot->setFixedSize(m_retry->sizeHint() - QSize(2 * bleed, 2 * bleed));
    m_retrySlot->installEventFilter(this);
    m_retry->raise();

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(bleed, bleed, bleed, bleed);
    column->setSpacing(16);
    column->addWidget(m_title, 0, Qt::AlignLeft);
    column->addWidget(m_error);
    column->addWidget(m_retrySlot, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_column);
    row->addStretch();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addStretch();
    page->addLayout(row);
    page->addStretch();

    setError(error);
}

bool StoreFailedView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_retrySlot && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const int bleed = m_retry->buttonStyle().bleed();
        m_retry->setGeometry(m_retrySlot->geometry().adjusted(-bleed, -bleed, bleed, bleed));
    }
    return HUDBackground::eventFilter(watched, event);
}

QString StoreFailedView::error() const
{
    return m_error->text();
}

void StoreFailedView::setError(const QString& error)
{
    m_error->setText(error);
    fitColumn();
}

void StoreFailedView::setOnRetry(std::function<void()> onRetry)
{
    m_onRetry = std::move(onRetry);
}

// As wide as its widest child needs, up to kMaximumWidth, so a short text leaves the column centred.
void StoreFailedView::fitColumn()
{
    const qreal title = widestLine(m_title->font(), m_title->text());
    const qreal text = widestLine(m_error->font(), m_error->text());
    const int bleed = m_retry->buttonStyle().bleed();
    const qreal button = m_retrySlot->width();
    const int width = int(std::ceil(std::max({title, text, button}))) + 2; // rounding slack
    m_column->setFixedWidth(std::min(width, kMaximumWidth) + 2 * bleed);
}
