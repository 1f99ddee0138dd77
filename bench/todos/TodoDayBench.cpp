// A journal whose last day holds ten thousand to-dos, against the same journal with an ordinary
// morning's to-dos: the window's start (built, shown and settled on Home), the To-do space, a tick
// there, its filter, Home, a tick and a pick in its queue and the To-do space again, each timed as the
// longest the main thread goes without coming back to its event loop (the step's own call, or the longest
// event handled while the window settles after it). Prints each step for both journals (and the main thread's
// whole time in it, as busy), then each step's stall ratio, the worst last. Build in Release to measure.
#include "app/BootSequence.h"
#include "app/MacRootView.h"
#include "bench/TimedApplication.h"
#include "model/QuorvelSchemaV7.h"
#include "model/TodoItem.h"
#include "platform/store/Container.h"
#include "platform/store/Context.h"
#include "screens/CommandCentreView.h"
#include "screens/TaskQueuePanel.h"
#include "screens/TodoSpaceView.h"
#include "state/MacAppState.h"
#include "state/MacSpace.h"
#include "tools/JournalSeeder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kDays = 120;
constexpr int kFullDay = 10000;
constexpr int kSettleMs = 400;
constexpr double kGoalMs = 1000;

std::unique_ptr<store::Container> openTodoDayStore(const QString& path)
{
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    return store::Container::open({path, false}, schema, store::MigrationPlan{{schema}, {}});
}

struct Step {
    QString name;
    double stallMs = 0;
    // The main thread's time in the step's call and the events handled while the window settles.
    double busyMs = 0;
};

// Opens the journal at `path` in a new window and walks Home, To-do and Home again.
std::vector<Step> walk(TimedApplication& app, const QString& path)
{
    std::vector<Step> steps;
    const auto step = [&](const QString& name, const std::function<void()>& action) {
        app.longest = 0;
        app.busy = 0;
        QElapsedTimer timer;
        timer.start();
        action();
        const double stall = double(timer.nsecsElapsed()) / 1e6;
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < kSettleMs) {
            app.processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        steps.push_back({name, std::max(stall, app.longest), stall + app.busy});
    };

    std::unique_ptr<store::Container> container;
    std::unique_ptr<MacAppState> state;
    std::unique_ptr<MacRootView> root;
    step(QStringLiteral("start"), [&] {
        container = openTodoDayStore(path);
        state = std::make_unique<MacAppState>(false);
        root = std::make_unique<MacRootView>(container->mainContext(), *state);
        root->resize(1440, 900);
        root->show();
    });
    // A tick in the table, then a tick and a pick in the queue: the fourth row each time.
    const auto tickInTable = [&] {
        if (auto* space = qobject_cast<TodoSpaceView*>(root->spaceContent()))
            space->toggle(*space->todayList().at(3));
    };
    const auto queue = [&] {
        auto* home = qobject_cast<CommandCentreView*>(root->spaceContent());
        return home ? home->taskQueue() : nullptr;
    };
    step(QStringLiteral("to-do"), [&] { state->setSpace(MacSpace::todo); });
    step(QStringLiteral("to-do tick"), tickInTable);
    step(QStringLiteral("to-do filter"), [&] {
        if (auto* space = qobject_cast<TodoSpaceView*>(root->spaceContent()))
            space->setFilter(TaskOwner(TaskOwner::you));
    });
    step(QStringLiteral("home"), [&] { state->setSpace(MacSpace::home); });
    step(QStringLiteral("home tick"), [&] {
        if (TaskQueuePanel* panel = queue())
            emit panel->toggleRequested(panel->dataAt(3).id);
    });
    step(QStringLiteral("home pick"), [&] {
        if (TaskQueuePanel* panel = queue())
            emit panel->selectRequested(panel->dataAt(3).id);
    });
    step(QStringLiteral("to-do again"), [&] { state->setSpace(MacSpace::todo); });
    step(QStringLiteral("window closed"), [&] { root.reset(); });
    return steps;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No update check leaves the machine.
    qputenv("QUORVEL_UPDATE_URL", "http://127.0.0.1:9/latest.json");
    TimedApplication app(argc, argv);
    BootSequence::setScheduler([](std::chrono::milliseconds, QObject* context, std::function<void()> next) {
        QTimer::singleShot(0, context, std::move(next));
    });
    QTemporaryDir dir;
    const QString ordinary = dir.filePath(QStringLiteral("ordinary.store"));
    const QString full = dir.filePath(QStringLiteral("full.store"));
    for (const QString& path : {ordinary, full}) {
        auto container = openTodoDayStore(path);
        SeedOptions options{7, kDays, QDate()};
        options.todayTodos = path == full ? kFullDay : 0;
        JournalSeeder::seed(container->mainContext(), options);
    }
    // Fonts, glyphs and glows are loaded once, by a first walk whose figures are not kept.
    walk(app, ordinary);
    const std::vector<Step> baseline = walk(app, ordinary);
    const std::vector<Step> measured = walk(app, full);
    double worstMs = 0;
    double worstRatio = 0;
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        std::printf("%s: ordinary day ms %.1f (busy %.1f), %d to-dos ms %.1f (busy %.1f)\n",
                    qPrintable(baseline[i].name), baseline[i].stallMs, baseline[i].busyMs, kFullDay,
                    measured[i].stallMs, measured[i].busyMs);
        worstMs = std::max(worstMs, measured[i].busyMs);
    }
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        const double ratio = baseline[i].stallMs > 0 ? measured[i].stallMs / baseline[i].stallMs : 0;
        std::printf("%s %d to-dos / ordinary %.2f\n", qPrintable(baseline[i].name), kFullDay, ratio);
        worstRatio = std::max(worstRatio, ratio);
    }
    std::printf("busiest step, %d to-dos ms %.1f (under %.0f ms: %s)\n", kFullDay, worstMs, kGoalMs,
                worstMs < kGoalMs ? "yes" : "no");
    std::printf("worst step %d to-dos / ordinary %.2f\n", kFullDay, worstRatio);
    BootSequence::setScheduler(nullptr);
    return worstMs < kGoalMs ? 0 : 1;
}
