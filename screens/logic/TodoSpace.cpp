/*
 * Picks, labels and counts to-dos for the screen; the functions keep no state and work from their
 * arguments. The day tests turn `today` into UTC once and compare it with each to-do's day as a
 * point in time, so it has to be the very instant that the stored days carry. Lists keep the order
 * they come in, except the upcoming one, which is sorted by day. The week's bars start from
 * completion times instead and sort them into local days.
 */
#include "screens/logic/TodoSpace.h"

#include "model/Entity.h"
#include "model/TodoItem.h"
#include "platform/format/LocaleDates.h"

#include <QLocale>
#include <algorithm>

namespace {

// Stored dates are UTC: compared with a UTC date, no time zone is looked up for each to-do.
QDateTime utc(const QDateTime& moment)
{
    return moment.toUTC();
}

} // namespace

namespace TodoSpace {

QList<TodoItem*> todayList(const QList<TodoItem*>& todos, const QDateTime& today,
                           std::optional<TaskOwner> filter, const TaskOwnerOf& ownerOf)
{
    const QDateTime start = utc(today);
    QList<TodoItem*> list;
    for (TodoItem* todo : todos) {
        // Equality is to the millisecond: a day stored at any other moment of the same date is not
        // today's.
        if (todo->day() != start)
            continue;
        // Without a filter `ownerOf` is not called at all.
        if (filter && ownerOf(*todo) != *filter)
            continue;
        list.append(todo);
    }
    return list;
}

QString todayMeta(const QList<TodoItem*>& today)
{
    const auto done =
        std::count_if(today.begin(), today.end(), [](TodoItem* todo) { return todo->isDone(); });
    return QStringLiteral("// %1 of %2 done").arg(done).arg(today.size());
}

QString emptyTodayText(std::optional<TaskOwner> filter)
{
    if (!filter)
        return QStringLiteral("Nothing for today yet.");
    return QStringLiteral("No ") + filter->rawValue().toLower() + QStringLiteral(" tasks today.");
}

QList<TodoItem*> upcomingList(const QList<TodoItem*>& todos, const QDateTime& today)
{
    const QDateTime start = utc(today);
    QList<TodoItem*> list;
    for (TodoItem* todo : todos) {
        if (todo->day() > start && !todo->isDone())
            list.append(todo);
    }
    // The sort has to be stable, as the comparison says nothing about two to-dos of one day.
    std::stable_sort(list.begin(), list.end(), [](TodoItem* a, TodoItem* b) { return a->day() < b->day(); });
    return list;
}

QString upcomingMeta(qsizetype count)
{
    return QStringLiteral("// %1").arg(count);
}

QString upcomingDay(const QDateTime& day)
{
    return LocaleDates::weekdayDay(day).toUpper();
}

double nextTodaySortOrder(const QList<TodoItem*>& todos, const QDateTime& today)
{
    const QDateTime start = utc(today);
    std::optional<double> largest;
    for (TodoItem* todo : todos) {
        // The first match is compared with itself rather than with 0, so negative orders count
        // too: a lone to-do at -5 gives -4, not 1.
        if (todo->day() == start)
            largest = std::max(largest.value_or(todo->sortOrder()), todo->sortOrder());
    }
    return largest ? *largest + 1 : 1;
}

QList<TodoItem*> classifyInput(const QList<TodoItem*>& todos, const QDateTime& today)
{
    const QDateTime start = utc(today);
    QList<TodoItem*> list;
    for (TodoItem* todo : todos) {
        if (todo->day() >= start && !todo->isDone())
            list.append(todo);
    }
    return list;
}

StatusCell statusCell(const TodoItem& todo, TaskOwner owner, bool hasBrief)
{
    // Tested before the owner, so a finished to-do shows neither its carried count nor a button
    // for its brief.
    if (todo.isDone())
        return {QStringLiteral("Done"), Tone::cyan, false};
    if (owner == TaskOwner::you) {
        const qint64 carried = todo.carriedOverCount();
        if (carried < 1)
            return {QStringLiteral("Open"), Tone::ink3, false};
        return {QStringLiteral("Carried ×%1").arg(carried), Tone::accent, false};
    }
    // Either way the button opens the brief; only the text and tone tell whether there is one yet.
    if (hasBrief)
        return {QStringLiteral("Brief ready"), Tone::cyan, true};
    return {QStringLiteral("Brief"), Tone::ink2, true};
}

TableRow tableRow(int index, const TodoItem& todo, TaskOwner owner)
{
    TableRow row;
    row.number = QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
    // Row 1 is plain and row 2 tinted, since the index counts from 1.
    row.tinted = index % 2 == 0;
    row.title = todo.title();
    row.done = todo.isDone();
    if (const Entity* project = todo.project()) {
        row.projectName = project->name();
        row.projectColor = namedProjectColor(project->colorKey());
    }
    row.tag = owner.tag();
    row.tagTone = owner == TaskOwner::you ? Tone::amber : Tone::cyan;
    return row;
}

QList<WeekBar> weekBars(const QList<TodoItem*>& todos, const QDateTime& today)
{
    QList<QDateTime> completions;
    for (TodoItem* todo : todos) {
        if (const std::optional<QDateTime> completed = todo->completedAt())
            completions.append(*completed);
    }
    return weekBarsOf(completions, today);
}

QList<WeekBar> weekBarsOf(const QList<QDateTime>& completions, const QDateTime& today)
{
    const QDate last = today.toLocalTime().date();
    // Six days back and today itself make seven.
    const QDate first = last.addDays(-6);
    const QLocale locale;
    QList<WeekBar> bars;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        WeekBar bar;
        bar.day = day;
        bar.weekday = locale.standaloneDayName(day.dayOfWeek(), QLocale::NarrowFormat);
        bar.today = day == last;
        bars.append(bar);
    }
    // Where each local day starts and the last ends, as points in time.
    QList<QDateTime> bounds;
    // Eight bounds for seven bars: day i runs from bounds[i] up to, but not including, bounds[i +
    // 1]. Asking for the start of each day, rather than adding 24 hours, keeps days right when the
    // clocks change.
    for (QDate day = first; day <= last.addDays(1); day = day.addDays(1))
        bounds.append(utc(day.startOfDay()));
    for (const QDateTime& completed : completions) {
        // This check also keeps the search below within the list: a time before the last bound
        // stops it at day 6 at the latest. A completion at exactly midnight belongs to the day
        // that begins.
        if (!completed.isValid() || completed < bounds.first() || completed >= bounds.last())
            continue;
        qsizetype day = 0;
        while (completed >= bounds[day + 1])
            ++day;
        ++bars[day].count;
    }
    // Starting at 1 avoids a division by zero in a week without completions.
    int peak = 1;
    for (const WeekBar& bar : bars)
        peak = std::max(peak, bar.count);
    // Counts of 3, 1 and 0 give heights of 90, 30 and 3, the stub keeping an empty day visible.
    for (WeekBar& bar : bars)
        bar.height = std::max(bar.count * kBarPeak / peak, kBarStub);
    return bars;
}

} // namespace TodoSpace
