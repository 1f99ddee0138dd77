#include "screens/Greeting.h"

#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "screens/LineClampText.h"
#include "screens/logic/TimeOfDayGreeting.h"
#include "state/GreetingFirstName.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QVBoxLayout>

Greeting::Greeting(QWidget* parent)
    : QWidget(parent), m_titleFont(withTracking(displayFont(QStringLiteral("Rajdhani-SemiBold"), 30), 3)),
      m_hour([] { return QTime::currentTime().hour(); }), m_name([] { return greetingFirstName(); })
{
    m_title = new SheetTitle({}, m_titleFont, Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 12, this);
    m_title->setObjectName(QStringLiteral("greeting"));
    // A greeting wider than the column gives way at a word end rather than widening the column.
    m_title->setMinimumWidth(1);
    m_subtitle = new LineClampText(withTracking(monoFont(10.5, 500), 1.8), Theme::ink3(), 1, this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));

    auto* column = new QVBoxLayout(this);
    // Room for the greeting's glow above it (more than the 6 of padding the heading needs).
    column->setContentsMargins(0, qMax(6, m_title->glowPadding()), 0, 0);
    column->setSpacing(8);
    column->addLayout(new BleedLayout(m_title, m_title->glowPadding(), Qt::AlignHCenter));
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refreshGreeting();
}

void Greeting::setSubtitle(const QString& subtitle)
{
    m_subtitleText = subtitle;
    m_subtitle->setText(subtitle.toUpper());
    refreshGreeting();
}

QString Greeting::subtitle() const
{
    return m_subtitleText;
}

void Greeting::setSources(HourSource hour, NameSource name)
{
    m_hour = std::move(hour);
    m_name = std::move(name);
    refreshGreeting();
}

void Greeting::showEvent(QShowEvent* event)
{
    refreshGreeting();
    QWidget::showEvent(event);
}

void Greeting::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showGreeting();
}

void Greeting::refreshGreeting()
{
    m_greeting = timeOfDayGreeting(m_hour(), m_name());
    showGreeting();
}

void Greeting::showGreeting()
{
    const QFontMetricsF metrics(m_titleFont);
    // Letter spacing follows the last letter too, but is no part of the text's extent.
    const qreal trailing = m_titleFont.letterSpacing();
    const auto fits = [&](const QString& text) {
        return metrics.horizontalAdvance(text) - trailing <= width();
    };
    QString shown = m_greeting.toUpper();
    // Before the first layout the column's width is not known yet.
    if (testAttribute(Qt::WA_Resized) && !fits(shown)) {
        QStringList words = shown.split(QLatin1Char(' '));
        while (words.size() > 1) {
            words.removeLast();
            QString cut = words.join(QLatin1Char(' '));
            while (cut.endsWith(QLatin1Char(',')))
                cut.chop(1);
            shown = cut + QStringLiteral("…");
            if (fits(shown))
                break;
        }
    }
    if (m_title->text() != shown)
        m_title->setText(shown);
}
