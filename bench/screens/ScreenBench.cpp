// Times each space's rows over seeded journals of the sizes asked for (see ScreenBench.h) and prints
// each row's medians, then what switching to each space costs in a window against the same window over
// an empty journal, the two interleaved; then each row's and each switch's ratio against its baseline,
// with its limit, and Home's build time against the one-year journal's. Build in Release to measure.
//
// Arguments: `--years 1,5,20,50` (default 5), `--journals DIR` to start from DIR/<years>/Quorvel.store
// (as quorvel-seed writes it) where there is one rather than seeding in the run, and `--only TEXT` for
// the rows whose name holds TEXT ("switch": the switching alone), `--rounds N` for N switches to each space
// (default 3; more give steadier figures on a busy machine).
#include "bench/screens/ScreenBench.h"

#include "app/BootSequence.h"
#include "app/MacRootView.h"
#include "bench/BenchYears.h"
#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"
#include "state/MacAppState.h"
#include "tools/JournalSeeder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kRuns = 15;
// Over the largest journals a run takes a second or more.
constexpr int kRunsLarge = 5;
constexpr int kSwitchRounds = 3;
// A person looks at a space for a while before the next: what the program does once a space is shown
// (letting go of what the last one used) runs then.
constexpr int kLookMs = 1500;
constexpr QSize kWindowSize{1440, 900};

std::vector<ScreenBenchRow>& rows()
{
    static std::vector<ScreenBenchRow> list;
    return list;
}

std::unique_ptr<store::Container> openStore(const QString& path)
{
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    return store::Container::open({path, false}, schema, store::MigrationPlan{{schema}, {}});
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run of a row's side in a fresh container; milliseconds.
double timeRun(const QString& path, const ScreenBenchRow& row, bool measured)
{
    auto container = openStore(path);
    store::Context& context = container->mainContext();
    MacAppState state;
    std::unique_ptr<QWidget> prepared;
    if (measured && row.prepare)
        prepared = row.prepare(context, state);
    std::unique_ptr<QWidget> built;
    QElapsedTimer timer;
    timer.start();
    if (measured)
        built = row.measured(context, state, prepared.get());
    else
        row.baseline(context);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // Widgets go before the state and the container they hold on to.
    built.reset();
    prepared.reset();
    return ms;
}

} // namespace

namespace ScreenBench {

bool add(ScreenBenchRow row)
{
    rows().push_back(std::move(row));
    return true;
}

void keep(qsizetype value)
{
    static volatile qsizetype kept = 0;
    kept = kept + value;
}

void showAndPaint(QWidget& widget, QSize size)
{
    if (size.isValid())
        widget.resize(size);
    widget.show();
    widget.grab();
}

} // namespace ScreenBench

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A window over one journal, booted and shown.
struct Window {
    explicit Window(const QString& path) : container(openStore(path))
    {
        root = std::make_unique<MacRootView>(container->mainContext(), state);
        root->resize(kWindowSize);
        root->show();
        if (BootSequence* boot = root->bootSequence())
            boot->finishNow();
        wait(kLookMs);
    }
    ~Window() { root.reset(); }

    // From asking for the space to its first frame: the space is built, whatever is queued runs, then
    // the window paints. Milliseconds.
    double switchTo(MacSpace space)
    {
        QElapsedTimer timer;
        timer.start();
        state.setSpace(space);
        QCoreApplication::processEvents();
        root->grab();
        return double(timer.nsecsElapsed()) / 1e6;
    }

    std::unique_ptr<store::Container> container;
    MacAppState state;
    std::unique_ptr<MacRootView> root;
};

const std::vector<MacSpace> kSpaces = {MacSpace::journal, MacSpace::todo, MacSpace::ideas, MacSpace::insights,
                                       MacSpace::home};

// The journal of `years` at `path`: copied from `journals` when it holds one, else seeded.
void makeJournal(const QString& path, int years, const QString& journals)
{
    QDir().mkpath(QFileInfo(path).path());
    const QString seeded = QDir(journals).filePath(QStringLiteral("%1/Quorvel.store").arg(years));
    if (!journals.isEmpty() && QFile::exists(seeded) && QFile::copy(seeded, path)) {
        std::printf("%d years: journal from %s\n", years, qPrintable(seeded));
        return;
    }
    auto container = openStore(path);
    JournalSeeder::seed(container->mainContext(), {1, years * 365 + 1, QDate(2026, 12, 15)});
}

struct Ratio {
    QString name;
    double ratio;
    double limit;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No update check leaves the machine.
    qputenv("QUORVEL_UPDATE_URL", "https://127.0.0.1:9");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QList<int> sizes = yearsArgument(arguments, {5});
    const qsizetype journalsAt = arguments.indexOf(QStringLiteral("--journals"));
    const QString journals = journalsAt > 0 ? arguments.value(journalsAt + 1) : QString();
    // `--only TEXT`: the rows whose name holds it, and no switching unless it is "switch".
    const qsizetype onlyAt = arguments.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 ? arguments.value(onlyAt + 1) : QString();
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const int switchRounds =
        roundsAt > 0 ? std::max(1, arguments.value(roundsAt + 1).toInt()) : kSwitchRounds;
    if (!only.isEmpty())
        std::erase_if(rows(), [&](const ScreenBenchRow& row) { return !row.name.contains(only); });
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty/Quorvel.store"));
    QDir(dir.path()).mkpath(QStringLiteral("empty"));
    openStore(empty);
    // The kit's one-off costs (fonts, glyphs, glows, the core's still parts) are paid over an empty store.
    for (const ScreenBenchRow& row : rows())
        timeRun(empty, row, true);

    std::vector<Ratio> ratios;
    std::map<int, double> homeBuild;
    for (const int years : sizes) {
        const QString journal = dir.filePath(QStringLiteral("%1/Quorvel.store").arg(years));
        makeJournal(journal, years, journals);
        const int runs = years >= 20 ? kRunsLarge : kRuns;
        for (const ScreenBenchRow& row : rows()) {
            std::vector<double> baseline;
            std::vector<double> measured;
            for (int run = 0; run < runs; ++run) {
                baseline.push_back(timeRun(journal, row, false));
                measured.push_back(timeRun(journal, row, true));
            }
            const double base = median(baseline);
            const double screen = median(measured);
            std::printf("%d years: %s baseline ms %.2f\n", years, qPrintable(row.name), base);
            std::printf("%d years: %s ms %.2f\n", years, qPrintable(row.name), screen);
            ratios.push_back({QStringLiteral("%1 years: %2 / baseline").arg(years).arg(row.name),
                              base > 0 ? screen / base : 0.0, row.limit});
            if (row.name == QLatin1String("home build"))
                homeBuild[years] = screen;
        }

        // Switching in a window, each switch over the journal followed by the same over the empty one.
        std::map<MacSpace, std::vector<double>> switches[2];
        if (!only.isEmpty() && only != QLatin1String("switch"))
            continue;
        {
            Window full(journal);
            Window none(empty);
            for (int round = 0; round < switchRounds; ++round) {
                for (const MacSpace space : kSpaces) {
                    switches[0][space].push_back(full.switchTo(space));
                    wait(kLookMs);
                    switches[1][space].push_back(none.switchTo(space));
                    wait(kLookMs);
                }
            }
        }
        for (const MacSpace space : kSpaces) {
            const QString name = MacSpaces::rawValue(space);
            const double full = median(switches[0][space]);
            const double none = median(switches[1][space]);
            const double slowest = *std::max_element(switches[0][space].begin(), switches[0][space].end());
            std::printf("%d years: switch to %s ms %.1f (slowest %.1f; empty journal %.1f)\n", years,
                        qPrintable(name), full, slowest, none);
            ratios.push_back({QStringLiteral("%1 years: switch to %2 / empty journal").arg(years).arg(name),
                              none > 0 ? full / none : 0.0, 2});
        }
    }
    for (const Ratio& ratio : ratios)
        std::printf("%s %.2f (within %.1fx: %s)\n", qPrintable(ratio.name), ratio.ratio, ratio.limit,
                    ratio.ratio <= ratio.limit ? "yes" : "no");
    if (homeBuild.count(1)) {
        for (const auto& [years, ms] : homeBuild) {
            if (years != 1)
                std::printf("home build at %d years / 1 year %.2f (within 1.5x: %s)\n", years,
                            ms / homeBuild[1], ms / homeBuild[1] <= 1.5 ? "yes" : "no");
        }
    }
    return 0;
}
