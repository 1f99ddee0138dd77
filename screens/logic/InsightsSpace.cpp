#include "screens/logic/InsightsSpace.h"

#include "model/Entry.h"
#include "model/Insight.h"
#include "model/TodoItem.h"

#include <QUuid>
#include <algorithm>
#include <cmath>

namespace InsightsSpace {

namespace {

// The phone may leave an optional text empty or blank; neither says anything worth showing.
std::optional<QString> wording(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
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

QList<Entry*> recentEntries(const QList<Entry*>& entries, const QDateTime& now)
{
    QDateTime cutoff = now.addDays(-kWindowDays);
    if (!cutoff.isValid())
        cutoff = now;
    qsizetype first = entries.size();
    while (first > 0 && entries[first - 1]->day() >= cutoff)
        --first;
    return entries.mid(first);
}

QString windowCaption(qsizetype entries)
{
    return QStringLiteral("// last %1 days \u00B7 %2 entries").arg(kWindowDays).arg(entries);
}

double rank(const Insight& insight)
{
    return std::abs(insight.avgWith() - insight.avgWithout()) - double(insight.notUsefulCount());
}

QList<Insight*> visibleInsights(const QList<Insight*>& insights, const QDateTime& now)
{
    QList<std::pair<double, Insight*>> ranked;
    for (Insight* insight : insights) {
        if (isShown(*insight, now) && wording(insight->headline()))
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
            if (first != scores.end())
                values[d].append((*first)->value());
        }
    }
    return values;
}

QString differenceText(const Insight& insight)
{
    const double difference = insight.avgWith() - insight.avgWithout();
    const QString text = QString::asprintf("%.1f", difference);
    return difference >= 0 ? QLatin1Char('+') + text : text;
}

bool differenceRises(const Insight& insight)
{
    return insight.avgWith() >= insight.avgWithout();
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
    return QString::asprintf("%.1f", average);
}

bool hasTodo(const Insight& insight, const QList<TodoItem*>& todos)
{
    const std::optional<QUuid> id = insight.todoID();
    return id &&
           std::any_of(todos.begin(), todos.end(), [&](const TodoItem* todo) { return todo->id() == *id; });
}

TodoItem* habitTodoFrom(const Insight& insight, const QList<TodoItem*>& todos, const QDateTime& now)
{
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
