// The Ideas space: ideasRowsBuilt and first painted, and one search keystroke refreshed and painted, each
// against the bare fetch of every idea (newest touched first, with what a card and the filter read)
// and every to-do (by sort order, with what the on-to-do test reads).
#include "app/RootContent.h"
#include "bench/screens/ScreenBench.h"
#include "model/Idea.h"
#include "model/TodoItem.h"
#include "platform/store/Context.h"
#include "screens/IdeaSearchField.h"
#include "screens/IdeasSpaceView.h"
#include "state/MacAppState.h"

#include <QLineEdit>
#include <QScrollArea>

namespace {

void fetchIdeasAndTodos(store::Context& context)
{
    qsizetype read = 0;
    for (Idea* idea :
         context.fetch<Idea>(store::FetchDescriptor().sortedBy(QStringLiteral("lastTouchedAt"), false))) {
        read += idea->combinedIntoID() ? 1 : 0;
        read += idea->statusRaw().size();
        read += idea->title().size() + idea->summary().size() + idea->body().size();
        read += idea->lastTouchedAt().isValid() ? 0 : 1;
    }
    for (TodoItem* todo :
         context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder")))) {
        read += todo->isDone() ? 1 : 0;
        read += todo->idea() ? 1 : 0;
    }
    ScreenBench::keep(read);
}

std::unique_ptr<QWidget> ideasRowsBuildSpace(store::Context& context, MacAppState& state)
{
    auto host = std::make_unique<QWidget>();
    const RootEnvironment environment{context, state, *host};
    QWidget* space = RootContent::standard().spaceFactory(MacSpace::ideas)(environment, host.get());
    space->setGeometry(QRect(QPoint(), ScreenBench::kSpaceSize));
    ScreenBench::showAndPaint(*host, ScreenBench::kSpaceSize);
    return host;
}

const bool ideasRowsBuilt = ScreenBench::add({
    QStringLiteral("ideas build"),
    3,
    fetchIdeasAndTodos,
    [](store::Context& context, MacAppState& state, QWidget*) { return ideasRowsBuildSpace(context, state); },
    nullptr,
});

const bool searched = ScreenBench::add({
    QStringLiteral("ideas search keystroke"),
    2,
    fetchIdeasAndTodos,
    [](store::Context&, MacAppState&, QWidget* host) -> std::unique_ptr<QWidget> {
        auto* space = host->findChild<IdeasSpaceView*>();
        // The first letter of a search: every idea is tested and a new set of cards fills the view.
        space->searchField()->field()->insert(QStringLiteral("g"));
        space->scrollArea()->viewport()->grab();
        return nullptr;
    },
    ideasRowsBuildSpace,
});

} // namespace
