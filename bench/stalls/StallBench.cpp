// The longest time the main thread goes without coming back to its event loop while the real window
// shows a journal whose texts run to a megabyte (an entry's text, titles, names, to-dos, ideas, an
// insight and a loop, with and without spaces), against the same walk over the same journal with
// its ordinary texts. The walk: the window's first frames, each space in dock order, the long entries
// opened on the Journal page, the window resized on that page, the life map, the ask and settings
// sheets and the dig-in sheet on the long entries. Each
// step's stall is the longer of the step's own call and the longest event handled while the window
// settles after it. Prints each step's stall for both journals (and, for megabyte texts, what took
// longest), then the ratio and the goal last.
// Build in Release to measure.
#include "app/BootSequence.h"
#include "app/MacRootView.h"
#include "bench/TimedApplication.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/Idea.h"
#include "model/Insight.h"
#include "model/QuorvelSchemaV7.h"
#include "model/Signal.h"
#include "model/TodoItem.h"
#include "platform/store/Container.h"
#include "platform/store/Context.h"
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

constexpr qsizetype kMegabyte = 1 << 20;
constexpr int kDays = 120;
constexpr int kSettleMs = 400;
constexpr double kGoalMs = 100;

QString repeated(const QString& piece)
{
    QString text;
    text.reserve(kMegabyte + piece.size());
    while (text.size() < kMegabyte)
        text += piece;
    return text.left(kMegabyte);
}

std::unique_ptr<store::Container> openStore(const QString& path)
{
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    return store::Container::open({path, false}, schema, store::MigrationPlan{{schema}, {}});
}

// Megabyte texts with spaces and without, in every kind of text the window shows.
void lengthenTexts(store::Context& context)
{
    const QString spaced = repeated(QStringLiteral("morning walk by the river "));
    const QString solid = repeated(QStringLiteral("abcdefghij"));
    QList<Entry*> entries =
        context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false));
    entries[0]->setText(spaced);
    entries[1]->setText(solid);
    entries[2]->setTitle(spaced);
    entries[3]->setTitle(solid);
    bool person = false;
    bool project = false;
    for (Entity* entity : context.fetch<Entity>()) {
        const bool isPerson = entity->kindRaw() == QLatin1String("person");
        if (isPerson && !person) {
            entity->setName(spaced);
            person = true;
        } else if (!isPerson && !project) {
            entity->setName(solid);
            project = true;
        }
    }
    const QList<TodoItem*> todos =
        context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false));
    for (qsizetype i = 0; i < std::min<qsizetype>(todos.size(), 4); ++i)
        todos[i]->setTitle(i % 2 ? solid : spaced);
    const QList<Idea*> ideas = context.fetch<Idea>();
    for (qsizetype i = 0; i < std::min<qsizetype>(ideas.size(), 2); ++i) {
        ideas[i]->setTitle(i ? spaced : solid);
        ideas[i]->setSummary(i ? solid : spaced);
        ideas[i]->setBody(solid);
    }
    for (Insight* insight : context.fetch<Insight>()) {
        insight->setHeadline(spaced);
        insight->setAction(solid);
    }
    const QList<Signal*> signalRecords = context.fetch<Signal>();
    if (!signalRecords.isEmpty())
        signalRecords.first()->setText(spaced);
    context.save();
}

struct Step {
    QString name;
    double stallMs = 0;
    // The call itself, or the event that took longest while the window settled.
    QString what;
};

// Runs the walk over the journal at `path`; each step's stall in milliseconds.
std::vector<Step> walk(TimedApplication& app, const QString& path)
{
    auto container = openStore(path);
    store::Context& context = container->mainContext();
    MacAppState state(false);
    std::unique_ptr<MacRootView> root;
    std::vector<Step> steps;
    const auto step = [&](const QString& name, const std::function<void()>& action) {
        app.longest = 0;
        app.longestWhat.clear();
        QElapsedTimer timer;
        timer.start();
        action();
        double stall = double(timer.nsecsElapsed()) / 1e6;
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < kSettleMs) {
            app.processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        const double call = stall;
        stall = std::max(stall, app.longest);
        steps.push_back({name, stall, app.longest > call ? app.longestWhat : QStringLiteral("the call")});
    };

    step(QStringLiteral("window"), [&] {
        root = std::make_unique<MacRootView>(context, state);
        root->resize(1440, 900);
        root->show();
    });
    const MacSpace spaces[] = {MacSpace::home, MacSpace::journal, MacSpace::todo, MacSpace::ideas,
                               MacSpace::insights};
    for (MacSpace space : spaces)
        step(QStringLiteral("space ") + toRaw(space), [&] { state.setSpace(space); });
    // The ids, not the records: the window lets records go between steps.
    QList<QUuid> entries;
    for (const Entry* entry :
         context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false)).mid(0, 4))
        entries.append(entry->id());
    for (int i = 0; i < 4; ++i)
        step(QStringLiteral("journal entry %1").arg(i), [&] { state.openEntry(entries[i]); });
    step(QStringLiteral("journal resized"), [&] { root->resize(1100, 760); });
    step(QStringLiteral("journal resized back"), [&] { root->resize(1440, 900); });
    step(QStringLiteral("life map"), [&] { state.setShowLifeMap(true); });
    step(QStringLiteral("life map closed"), [&] { state.setShowLifeMap(false); });
    step(QStringLiteral("ask sheet"), [&] { state.setShowAsk(true); });
    step(QStringLiteral("ask sheet closed"), [&] { state.setShowAsk(false); });
    step(QStringLiteral("settings sheet"), [&] { state.setShowSettings(true); });
    step(QStringLiteral("settings sheet closed"), [&] { state.setShowSettings(false); });
    for (int i = 0; i < 2; ++i) {
        step(QStringLiteral("dig in on entry %1").arg(i), [&] { state.setDigInEntryID(entries[i]); });
        step(QStringLiteral("dig in closed"), [&] { state.setDigInEntryID(std::nullopt); });
    }
    step(QStringLiteral("home again"), [&] { state.setSpace(MacSpace::home); });
    step(QStringLiteral("window closed"), [&] { root.reset(); });
    return steps;
}

double longestOf(const std::vector<Step>& steps)
{
    double longest = 0;
    for (const Step& step : steps)
        longest = std::max(longest, step.stallMs);
    return longest;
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
    const QString lengthy = dir.filePath(QStringLiteral("long.store"));
    for (const QString& path : {ordinary, lengthy}) {
        auto container = openStore(path);
        JournalSeeder::seed(container->mainContext(), {7, kDays, QDate()});
        if (path == lengthy)
            lengthenTexts(container->mainContext());
    }
    // Fonts, glyphs and glows are loaded once, by a first walk whose figures are not kept.
    walk(app, ordinary);
    const std::vector<Step> baseline = walk(app, ordinary);
    const std::vector<Step> measured = walk(app, lengthy);
    for (std::size_t i = 0; i < baseline.size(); ++i)
        std::printf("%s: ordinary texts ms %.1f, megabyte texts ms %.1f (%s)\n", qPrintable(baseline[i].name),
                    baseline[i].stallMs, measured[i].stallMs, qPrintable(measured[i].what));
    const double base = longestOf(baseline);
    const double longest = longestOf(measured);
    std::printf("longest stall, ordinary texts ms %.1f\n", base);
    std::printf("longest stall, megabyte texts ms %.1f\n", longest);
    std::printf("longest stall megabyte / ordinary %.2f (megabyte texts under %.0f ms: %s)\n",
                base > 0 ? longest / base : 0.0, kGoalMs, longest < kGoalMs ? "yes" : "no");
    BootSequence::setScheduler(nullptr);
    return longest < kGoalMs ? 0 : 1;
}
