// The Insights space, built and first painted, against the bare fetch of what it reads: every entry
// by day with its scores and mentions, every insight and every to-do by sortOrder.
#include "app/RootContent.h"
#include "bench/screens/ScreenBench.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/Insight.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"

namespace {

void fetchEntriesInsightsAndTodos(store::Context& context)
{
    qsizetype read = 0;
    for (Entry* entry : context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"))))
        read += entry->day().isValid() ? 1 : 0;
    for (Insight* insight : context.fetch<Insight>())
        read += insight->statusRaw().size() + insight->headline().value_or(QString()).size();
    for (TodoItem* todo :
         context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder"))))
        read += todo->id().isNull() ? 0 : 1;
    ScreenBench::keep(read);
}

const bool insightsRowsRegistered = ScreenBench::add({
    QStringLiteral("insights build"),
    3,
    fetchEntriesInsightsAndTodos,
    [](store::Context& context, MacAppState& state, QWidget*) {
        auto host = std::make_unique<QWidget>();
        const RootEnvironment environment{context, state, *host};
        QWidget* space = RootContent::standard().spaceFactory(MacSpace::insights)(environment, host.get());
        space->setGeometry(QRect(QPoint(), ScreenBench::kSpaceSize));
        ScreenBench::showAndPaint(*host, ScreenBench::kSpaceSize);
        return host;
    },
    nullptr,
});

} // namespace
