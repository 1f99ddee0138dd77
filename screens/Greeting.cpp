#include "screens/Greeting.h"

#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "screens/LineClampText.h"
#include "screens/logic/TimeOfDayGreeting.h"
#include "state/GreetingFirstName.h"

#include <QDateTime>
#include <QVBoxLayout>

Greeting::Greeting(QWidget* parent)
    : QWidget(parent), m_hour([] { return QTime::currentTime().hour(); }),
      m_name([] { return greetingFirstName(); })
{
    m_title = new SheetTitle({}, withTracking(displayFont(QStringLiteral("Rajdhani-SemiBold"), 30), 3),
                             Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 12, this);
    m_title->setObjectName(QStringLiteral("greeting"));
    // A long name is cut at the sides rather than widening the column.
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

void Greeting::refreshGreeting()
{
    m_greeting = timeOfDayGreeting(m_hour(), m_name());
    m_title->setText(m_greeting.toUpper());
}
