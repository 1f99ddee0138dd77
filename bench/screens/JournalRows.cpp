// The Journal space: journalRowsBuilt and first painted, and its list scrolled top to bottom, each against
// the bare fetch of every entry by day with what a row shows (id, day, title).
#include "app/RootContent.h"
#include "bench/screens/ScreenBench.h"
#include "model/Entry.h"
#include "platform/store/Context.h"
#include "screens/JournalSpaceView.h"
#include "state/MacAppState.h"

#include <QListView>
#include <QScrollBar>

namespace {

// Two rows join the benchmark's list during static initialisation, before main walks it. They
// share one baseline, fetchEntries. The build function is the timed side of the first row and the
// untimed prepare step of the second, whose timed side then scrolls the widget it is handed.
constexpr int kScrollSteps = 20;

void fetchEntries(store::Context& context)
{
    qsizetype read = 0;
    for (Entry* entry :
         context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false))) {
        read += entry->id().isNull() ? 0 : 1;
        read += entry->day().isValid() ? 0 : 1;
        read += entry->title().size();
    }
    ScreenBench::keep(read);
}

std::unique_ptr<QWidget> journalRowsBuildSpace(store::Context& context, MacAppState& state)
{
    auto host = std::make_unique<QWidget>();
    const RootEnvironment environment{context, state, *host};
    QWidget* space = RootContent::standard().spaceFactory(MacSpace::journal)(environment, host.get());
    // showAndPaint resizes only the host, so the space is given the same rectangle here.
    space->setGeometry(QRect(QPoint(), ScreenBench::kSpaceSize));
    ScreenBench::showAndPaint(*host, ScreenBench::kSpaceSize);
    return host;
}

const bool journalRowsBuilt = ScreenBench::add({
    QStringLiteral("journal build"),
    3,
    fetchEntries,
    [](store::Context& context, MacAppState& state, QWidget*) {
        return journalRowsBuildSpace(context, state);
    },
    nullptr,
});

const bool scrolled = ScreenBench::add({
    QStringLiteral("journal scroll"),
    3,
    fetchEntries,
    [](store::Context&, MacAppState&, QWidget* host) -> std::unique_ptr<QWidget> {
        QListView* list = host->findChild<JournalSpaceView*>()->list();
        QScrollBar* bar = list->verticalScrollBar();
        for (int step = 1; step <= kScrollSteps; ++step) {
            // Multiplying before dividing keeps the integer steps even: a maximum of 1000 gives
            // 50, 100 and so on, and step 20 lands exactly on the maximum.
            bar->setValue(bar->maximum() * step / kScrollSteps);
            // Grabbing renders at once, so each position's painting falls inside the timed run.
            list->viewport()->grab();
        }
        // Nothing new was built; the caller still owns the prepared host.
        return nullptr;
    },
    journalRowsBuildSpace,
});

} // namespace
