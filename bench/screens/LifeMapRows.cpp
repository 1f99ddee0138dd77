// The life map, built through its sheet factory and painted, against the bare fetch of the entities
// and to-dos it reads, each person's mentions counted.
#include "app/RootContent.h"
#include "bench/screens/ScreenBench.h"
#include "model/Entity.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"

namespace {

void fetchEntitiesAndTodos(store::Context& context)
{
    qsizetype read = 0;
    for (Entity* entity : context.fetch<Entity>(store::FetchDescriptor().sortedBy(QStringLiteral("name")))) {
        read += entity->name().size() + entity->statusRaw().size();
        if (entity->kindRaw() == QLatin1String("person"))
            read += entity->linkedTags().size();
    }
    for (TodoItem* todo :
         context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder"))))
        read += todo->title().size();
    ScreenBench::keep(read);
}

const bool lifeMapRowsRegistered = ScreenBench::add({
    QStringLiteral("life map"),
    3,
    fetchEntitiesAndTodos,
    [](store::Context& context, MacAppState& state, QWidget*) {
        // The sheet host only receives sheets a space raises; the life map raises none.
        QWidget host;
        const RootEnvironment environment{context, state, host};
        std::unique_ptr<QWidget> sheet(
            RootContent::standard().sheetFactory(RootSheet::lifeMap)(environment, nullptr));
        ScreenBench::showAndPaint(*sheet);
        return sheet;
    },
    nullptr,
});

} // namespace
