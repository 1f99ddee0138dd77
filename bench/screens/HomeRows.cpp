// The Home space, built through its space factory and painted, against the bare reads of what it shows:
// the entries' days and the closed days' items by scan (it keeps neither), the newest entry's title,
// every to-do with its project, the entities' names and kinds and the loops' states.
#include "app/RootContent.h"
#include "bench/screens/ScreenBench.h"
#include "model/DayRecord.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/Signal.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"

#include <QJsonArray>
#include <optional>

namespace {

void fetchHome(store::Context& context)
{
    qsizetype read = 0;
    std::optional<qint64> newest;
    QDateTime newestDay;
    context.scan(Entry::entityDescription()->name, {QStringLiteral("day")},
                 [&](qint64 key, const QVariantList& values) {
                     const QDateTime day = values[0].toDateTime();
                     if (!newest || day > newestDay) {
                         newest = key;
                         newestDay = day;
                     }
                 });
    if (newest)
        read += context.record<Entry>(*newest)->title().size();
    context.scan(DayRecord::entityDescription()->name, {QStringLiteral("day"), QStringLiteral("items")},
                 [&](qint64, const QVariantList& values) { read += values[1].toJsonArray().size(); });
    context.scan(TodoItem::entityDescription()->name, {QStringLiteral("day"), QStringLiteral("completedAt")},
                 [&](qint64, const QVariantList& values) { read += values[1].isValid() ? 1 : 0; });
    for (TodoItem* todo :
         context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder")))) {
        read += todo->title().size() + (todo->isDone() ? 1 : 0) + (todo->day().isValid() ? 1 : 0);
        if (Entity* project = todo->project())
            read += project->name().size();
    }
    for (Entity* entity : context.fetch<Entity>(store::FetchDescriptor().sortedBy(QStringLiteral("name"))))
        read += entity->name().size() + entity->kindRaw().size();
    for (Signal* loop : context.fetch<Signal>(store::FetchDescriptor()
                                                  .where(QStringLiteral("kindRaw"), QStringLiteral("loop"))
                                                  .sortedBy(QStringLiteral("createdAt"), false)))
        read += loop->statusRaw().size() + (loop->followUpDate() ? 1 : 0);
    ScreenBench::keep(read);
}

const bool registered = ScreenBench::add({
    QStringLiteral("home build"),
    4,
    fetchHome,
    [](store::Context& context, MacAppState& state, QWidget*) {
        auto host = std::make_unique<QWidget>();
        const RootEnvironment environment{context, state, *host};
        QWidget* space = RootContent::standard().spaceFactory(MacSpace::home)(environment, host.get());
        space->setGeometry(QRect(QPoint(), ScreenBench::kSpaceSize));
        ScreenBench::showAndPaint(*host, ScreenBench::kSpaceSize);
        return host;
    },
    nullptr,
});

} // namespace
