// The first question on a journal never indexed, as a person asks it: the ask sheet shown in a window
// over a seeded five-year journal, the question typed and Return pressed at once. Measures the time
// from Return to the spinner painted beside the cleared field, and the longest time the main thread
// goes without coming back to its event loop from Return until the answer shows (the reply comes from
// a loopback provider after a fixed wait). The allocator is set up as the program sets it, the journal is
// seeded by another process (so that the heap holds only what the window and the index made), and a
// pass's end gives the freed pages back as the window does. Prints both, the bound last. Build in
// Release; runs offscreen unless told otherwise.
#include "app/FreedMemory.h"
#include "assistant/Keychain.h"
#include "bench/BenchYears.h"
#include "bench/TimedApplication.h"
#include "features/SearchWorker.h"
#include "kit/SheetSpinner.h"
#include "model/QuorvelSchemaV7.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/store/Container.h"
#include "screens/AskView.h"
#include "state/MacAppState.h"
#include "tests/fakes/FakeServer.h"
#include "tools/JournalSeeder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr double kBoundMs = 100;
constexpr int kReplyWaitMs = 300;

// Notes when the watched widget is first painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QElapsedTimer& clock) : m_clock(clock) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedMs < 0 && m_clock.isValid())
            paintedMs = double(m_clock.nsecsElapsed()) / 1e6;
        return false;
    }
    double paintedMs = -1;

private:
    QElapsedTimer& m_clock;
};

} // namespace

// Arguments: `--years N` (default 5), the journal's span; `--seed-into PATH` (used by the benchmark itself)
// seeds a store there and ends.
int main(int argc, char* argv[])
{
    // As the program does (runApplication): two arenas, so that the index's thread shares one with
    // the window's.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    TimedApplication app(argc, argv);
    const int years = yearsArgument(app.arguments(), {5}).first();
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    const store::MigrationPlan plan{{schema}, {}};
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--seed-into"));
        at > 0 && at + 1 < app.arguments().size()) {
        auto container = store::Container::open({app.arguments().at(at + 1), false}, schema, plan);
        JournalSeeder::seed(container->mainContext(), {1, years * 365 + 1, QDate(2025, 6, 30)});
        return 0;
    }

    // The person's own key, read from a keychain in memory; the provider answers on the loopback.
    MemorySecretStore keychain;
    SecretStore::setShared(&keychain);
    UserDefaults::standard().setValue(QStringLiteral("useOwnAPIKey"), true);
    UserDefaults::standard().setValue(QStringLiteral("accountRole"), QStringLiteral("admin"));
    Keychain::write(Keychain::apiKeyAccount, QByteArray("sk-bench"));
    FakeServer server;
    qputenv("QUORVEL_ASSISTANT_URL", server.url().toEncoded());
    server.enqueue("/v1/messages",
                   FakeServer::messagesReply(
                       QStringLiteral(R"({"headline":"Mostly calm.","sections":[],"sourceDates":[]})"))
                       .delayed(std::chrono::milliseconds(kReplyWaitMs)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvel.store"));
    QElapsedTimer seeding;
    seeding.start();
    if (QProcess::execute(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--seed-into"), path, QStringLiteral("--years"), QString::number(years)}) != 0) {
        std::fprintf(stderr, "the journal could not be seeded\n");
        return 1;
    }
    const double seedMs = double(seeding.nsecsElapsed()) / 1e6;

    auto container = store::Container::open({path, false}, schema, plan);
    MacAppState state;
    AskView view(container->mainContext(), state);
    QObject::connect(&SearchWorker::of(container->mainContext()), &SearchWorker::passEnded, &view,
                     [] { returnFreedMemory(); });
    view.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        app.processEvents(QEventLoop::AllEvents, 20);

    QElapsedTimer clock;
    PaintWatch watch(clock);
    auto* spinner = view.findChild<SheetSpinner*>(QStringLiteral("askingSpinner"));
    spinner->installEventFilter(&watch);
    QLineEdit* field = view.questionField();
    field->setFocus();
    field->setText(QStringLiteral("What's been draining my energy lately?"));
    app.longest = 0;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    // Handed out like the event loop does, so that its time counts as a stall.
    app.notify(field, &press);
    app.notify(field, &release);
    while (view.session().asking() && clock.elapsed() < 120000)
        app.processEvents(QEventLoop::AllEvents, 20);
    const double answerMs = double(clock.nsecsElapsed()) / 1e6;
    const bool answered = !view.session().asking() && !view.session().turns().isEmpty() &&
                          view.session().turns().first().answer.has_value();

    std::printf("%d years: seed ms %.0f\n", years, seedMs);
    std::printf("%d years: Return to the answer shown ms %.0f (answered: %s; the reply waits %d ms)\n", years,
                answerMs, answered ? "yes" : "no", kReplyWaitMs);
    std::printf("%d years: longest main-thread stall from Return to the answer ms %.1f (%s)\n", years,
                app.longest, qPrintable(app.longestWhat));
    std::printf("%d years: Return to the spinner painted ms %.1f\n", years, watch.paintedMs);
    std::printf("bound ms %.0f: spinner %s, stall %s\n", kBoundMs,
                watch.paintedMs >= 0 && watch.paintedMs <= kBoundMs ? "met" : "missed",
                app.longest <= kBoundMs ? "met" : "missed");
    SecretStore::setShared(nullptr);
    return 0;
}
