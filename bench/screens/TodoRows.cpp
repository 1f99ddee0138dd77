// The To-do space: todoRowsBuilt and first painted against the bare fetch of every to-do by sortOrder (with
// what its table, upcoming rows and bars read: id, day, title, completedAt) and every entry by day.
#include "app/RootContent.h"
#include "bench/screens/ScreenBench.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"

namespace {

void fetchTodosAndEntries(store::Context& context)
{
    qsizetype read = 0;
    for (TodoItem* todo :
         context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder")))) {
        read += todo->id().isNull() ? 0 : 1;
        read += todo->day().isValid() ? 0 : 1;
        read += todo->title().size();
        read += todo->completedAt() ? 1 : 0;
    }
    for (Entry* entry : context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false)))
        read += entry->day().isValid() ? 0 : 1;
    ScreenBench::keep(read);
}

std::unique_ptr<QWidget> todoRowsBuildSpace(store::Context& context, MacAppState& state)
{
    auto host = std::make_unique<QWidget>();
    const RootEnvironment environment{context, state, *host};
    QWidget* space = RootContent::standard().spaceFactory(MacSpace::todo)(environment, host.get());
    space->setGeometry(QRect(QPoint(), ScreenBench::kSpaceSize));
    ScreenBench::showAndPaint(*host, ScreenBench::kSpaceSize);
    return host;
}

const bool todoRowsBuilt = ScreenBench::add({
    QStringLiteral("to-do build"),
    3,
    fetchTodosAndEntries,
    [](store::Context& context, MacAppState& state, QWidget*) { return todoRowsBuildSpace(context, state); },
    nullptr,
});

} // namespace
