// The Home space, built through its space factory and painted, against the bare reads of what it shows:
// the journal its numbers and the projects' counts come from (read by scan, as it keeps no entries,
// closed days or past to-dos), the newest entry's title, the to-dos of today and later, the entities'
// names and kinds and the loops' states.
#include "app/RootContent.h"
#include "bench/screens/ScreenBench.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/Signal.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"
#include "screens/logic/HomeJournal.h"
#include "state/MacAppState.h"

namespace {

void fetchHome(store::Context& context)
{
    qsizetype read = 0;
    const HomeJournal journal = HomeJournal::read(context, QDateTime::currentDateTime());
    if (journal.newestEntry)
        read += context.record<Entry>(*journal.newestEntry)->title().size();
    read += journal.entryDays.size() + journal.closedDays.size() + journal.todos.size() +
            journal.projectTodos.size();
    for (qint64 key : journal.fromToday) {
        const TodoItem* todo = context.record<TodoItem>(key);
        read += todo->title().size() + (todo->isDone() ? 1 : 0) + qsizetype(todo->sortOrder());
    }
    for (Entity* entity : context.fetch<Entity>(store::FetchDescriptor().sortedBy(QStringLiteral("name"))))
        read += entity->name().size() + entity->kindRaw().size();
    for (Signal* loop : context.fetch<Signal>(store::FetchDescriptor()
                                                  .where(QStringLiteral("kindRaw"), QStringLiteral("loop"))
                                                  .sortedBy(QStringLiteral("createdAt"), false)))
        read += loop->statusRaw().size() + (loop->followUpDate() ? 1 : 0);
    ScreenBench::keep(read);
}

const bool homeRowsRegistered = ScreenBench::add({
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
