/*
 * Formats a CoreStats once into finished strings, leaving a text empty where its figure is
 * missing.
 */
#include "screens/logic/LifeCoreTexts.h"

#include "platform/format/LocaleDates.h"

// The tile figures use plain number formatting, and only the lifetime figure goes through `locale`
// for grouping. With 5 done of 3 planned the first tile reads "5/5"; with nothing planned or done
// it reads "0/0".
LifeCoreTexts lifeCoreTexts(const CoreStats& stats, const QLocale& locale)
{
    LifeCoreTexts texts;
    if (stats.doneToday >= 1)
        texts.increment = QStringLiteral("+%1 today").arg(stats.doneToday);
    // Tests for presence, not for size: a counted zero still shows as "0".
    if (stats.lifetime)
        texts.lifetime = locale.toString(*stats.lifetime);
    if (stats.since)
        texts.since = QStringLiteral("Since %1 · day %2")
                          .arg(LocaleDates::dayMonth(*stats.since, locale))
                          .arg(stats.dayNumber);
    using Corner = LifeCoreTexts::Corner;
    // More done than planned reads as all done, never as a fraction above one.
    texts.tiles = {
        {Corner::TopLeft,
         QStringLiteral("%1/%2").arg(stats.doneToday).arg(qMax(stats.totalToday, stats.doneToday)),
         QStringLiteral("Today"), false},
        {Corner::TopRight, QString::number(stats.thisWeek), QStringLiteral("This week"), false},
        {Corner::BottomLeft, QString::number(stats.withClaude), QStringLiteral("Done with Claude"), false},
        {Corner::BottomRight, QString::number(stats.streak), QStringLiteral("Day streak"), true},
    };
    return texts;
}
