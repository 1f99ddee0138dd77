#include "screens/logic/InsightsSpace.h"

#include "model/Entry.h"
#include "model/Insight.h"
#include "model/TodoItem.h"
#include "platform/store/Aggregate.h"
#include "screens/logic/ScoreCard.h"

#include <QUuid>
#include <algorithm>
#include <cmath>

namespace InsightsSpace {

namespace {

// The phone may leave an optional text empty or blank; neither says anything worth a to-do's title.
std::optional<QString> wording(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

const QString kNoAverage = QStringLiteral("\u2013");

// Averages of scores lie on the 0 to 10 scale; anything else (an infinity, a stray 1e300) is no
// average at all.
bool insightsSpaceOnScale(double average)
{
    return std::isfinite(average) && average >= 0 && average <= 10;
}

std::optional<double> difference(const Insight& insight)
{
    if (!insightsSpaceOnScale(insight.avgWith()) || !insightsSpaceOnScale(insight.avgWithout()))
        return std::nullopt;
    return insight.avgWith() - insight.avgWithout();
}

bool isShown(const Insight& insight, const QDateTime& now)
{
    const QString status = insight.statusRaw();
    if (status == QLatin1String("active"))
        return true;
    if (status != QLatin1String("snoozed"))
        return false;
    const std::optional<QDateTime> until = insight.snoozedUntil();
    return until && *until < now;
}

} // namespace

QDateTime windowStart(const QDateTime& now)
{
    const QDateTime cutoff = now.addDays(-kWindowDays);
    return cutoff.isValid() ? cutoff : now;
}

QList<Entry*> recentEntries(const QList<Entry*>& entries, const QDateTime& now)
{
    const QDateTime cutoff = windowStart(now);
    qsizetype first = entries.size();
    while (first > 0 && entries[first - 1]->day() >= cutoff)
        --first;
    return entries.mid(first);
}

QList<qint64> recentEntryKeys(store::Context& context, const QDateTime& now)
{
    const QString day = QStringLiteral("day");
    return store::Aggregate(context, Entry::entityDescription()->name,
                            {{day, store::Condition::Op::GreaterOrEqual, windowStart(now)}})
        .keys({{day, true}});
}

bool todoExists(store::Context& context, const QUuid& id)
{
    return store::Aggregate(context, TodoItem::entityDescription()->name,
                            {{QStringLiteral("id"), store::Condition::Op::Equal, id}})
               .count() > 0;
}

std::optional<qint64> lastTodoInOrder(store::Context& context)
{
    const QList<qint64> last = store::Aggregate(context, TodoItem::entityDescription()->name)
                                   .keys({{QStringLiteral("sortOrder"), false}}, 1);
    return last.isEmpty() ? std::nullopt : std::optional(last.first());
}

QString windowCaption(qsizetype entries)
{
    return QStringLiteral("// last %1 days \u00B7 %2 entries").arg(kWindowDays).arg(entries);
}

double rank(const Insight& insight)
{
    return std::abs(difference(insight).value_or(0)) - double(insight.notUsefulCount());
}

QList<Insight*> visibleInsights(const QList<Insight*>& insights, const QDateTime& now)
{
    QList<std::pair<double, Insight*>> ranked;
    for (Insight* insight : insights) {
        // A headline the phone left empty is still a headline: the insight shows, with no words. Only
        // its presence counts here: the headlines of insights not shown first are never read.
        if (isShown(*insight, now) && insight->hasValue(QStringLiteral("headline")))
            ranked.append({rank(*insight), insight});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Insight*> visible;
    visible.reserve(ranked.size());
    for (const auto& [value, insight] : ranked)
        visible.append(insight);
    return visible;
}

QList<QList<qint64>> series(const QList<Entry*>& entries, const QList<ScoreDimension>& dimensions)
{
    QList<QList<qint64>> values(dimensions.size());
    for (const Entry* entry : entries) {
        const QList<Score*> scores = entry->scoresStore();
        for (qsizetype d = 0; d < dimensions.size(); ++d) {
            // The first score of the dimension counts, as Entry::score gives it.
            const auto first = std::find_if(scores.begin(), scores.end(), [&](const Score* score) {
                return fromRaw<ScoreDimension>(score->dimensionRaw()) == dimensions[d];
            });
            // A score off the scale is left out, as an entry without that score is.
            if (first != scores.end() && ScoreCard::onScale((*first)->value()))
                values[d].append((*first)->value());
        }
    }
    return values;
}

QString differenceText(const Insight& insight)
{
    const std::optional<double> change = difference(insight);
    if (!change)
        return kNoAverage;
    const QString text = QString::asprintf("%.1f", *change);
    return *change >= 0 ? QLatin1Char('+') + text : text;
}

bool differenceRises(const Insight& insight)
{
    return difference(insight).value_or(0) >= 0;
}

QString sampleCaption(qint64 sampleSize)
{
    return QStringLiteral("// %1 sessions").arg(sampleSize);
}

QString dimensionCaption(const Insight& insight)
{
    const std::optional<ScoreDimension> dimension = fromRaw<ScoreDimension>(insight.scoreTypeRaw());
    return dimension ? label(*dimension).toUpper() : QString();
}

QString averageText(double average)
{
    return insightsSpaceOnScale(average) ? QString::asprintf("%.1f", average) : kNoAverage;
}

bool hasTodo(const Insight& insight, const QList<TodoItem*>& todos)
{
    const std::optional<QUuid> id = insight.todoID();
    return id &&
           std::any_of(todos.begin(), todos.end(), [&](const TodoItem* todo) { return todo->id() == *id; });
}

TodoItem* habitTodoFrom(const Insight& insight, const QList<TodoItem*>& todos, const QDateTime& now)
{
    // A to-do is never saved without a title: an empty or blank action (or headline) gives way to
    // the next text.
    const QString title =
        wording(insight.action()).value_or(wording(insight.headline()).value_or(QStringLiteral("New habit")));
    // Last in the order: after the largest, even when every order is negative.
    double last = 0;
    if (!todos.isEmpty()) {
        last = todos.first()->sortOrder();
        for (const TodoItem* todo : todos)
            last = std::max(last, todo->sortOrder());
    }
    auto* todo = new TodoItem(QUuid::createUuid(), title, TodoSource::Insight, now, now, last + 1);
    todo->setInsightID(insight.id());
    if (insight.suggestedPerWeek() > 0)
        todo->setWeeklyTarget(insight.suggestedPerWeek());
    return todo;
}

} // namespace InsightsSpace
