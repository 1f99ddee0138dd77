// Times each space's rows over one seeded five-year journal (see ScreenBench.h) and prints each row's
// medians, then each row's ratio against its baseline with its limit. Build in Release to measure.
#include "bench/screens/ScreenBench.h"

#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"
#include "state/MacAppState.h"
#include "tools/JournalSeeder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 15;
constexpr int kDays = 1826;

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

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty/Quorvel.store"));
    const QString journal = dir.filePath(QStringLiteral("journal/Quorvel.store"));
    QDir(dir.path()).mkpath(QStringLiteral("empty"));
    QDir(dir.path()).mkpath(QStringLiteral("journal"));
    openStore(empty);
    {
        auto container = openStore(journal);
        JournalSeeder::seed(container->mainContext(), {1, kDays, QDate(2026, 12, 15)});
    }
    // The kit's one-off costs (fonts, glyphs, glows, the core's still parts) are paid over an empty store.
    for (const ScreenBenchRow& row : rows())
        timeRun(empty, row, true);

    std::vector<std::pair<const ScreenBenchRow*, double>> ratios;
    std::printf("journal days %d\n", kDays);
    for (const ScreenBenchRow& row : rows()) {
        std::vector<double> baseline;
        std::vector<double> measured;
        for (int run = 0; run < kRuns; ++run) {
            baseline.push_back(timeRun(journal, row, false));
            measured.push_back(timeRun(journal, row, true));
        }
        const double base = median(baseline);
        const double screen = median(measured);
        std::printf("%s baseline ms %.2f\n", qPrintable(row.name), base);
        std::printf("%s ms %.2f\n", qPrintable(row.name), screen);
        ratios.emplace_back(&row, base > 0 ? screen / base : 0.0);
    }
    for (const auto& [row, ratio] : ratios)
        std::printf("%s / baseline %.2f (within %.0fx: %s)\n", qPrintable(row->name), ratio, row->limit,
                    ratio <= row->limit ? "yes" : "no");
    return 0;
}
