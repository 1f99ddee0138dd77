// Measures carrying a five-year journal written at schema version 1.0.0 to the current schema, the
// way the program opens it (one transaction through all six stages, the upgrade jobs included),
// against SQLite copying the same file with VACUUM INTO. Each run starts from a fresh copy of the old
// file with the upgrade flags cleared. Prints one figure a line, the ratio last. Build in Release.
#include "model/QuorvelSchemaV7.h"
#include "model/history/QuorvelMigrationPlan.h"
#include "model/history/QuorvelSchemaV1.h"
#include "model/history/UpgradeJobs.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/store/Container.h"
#include "tools/HistoricJournal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRuns = 7;

double medianMs(std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

// Runs `prepare` untimed and `work` timed, kRuns times.
template <typename Prepare, typename Work> double timeMedian(Prepare prepare, Work work)
{
    std::vector<qint64> times;
    for (int run = 0; run < kRuns; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed());
    }
    return medianMs(std::move(times));
}

void copyFresh(const QString& from, const QString& to)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

void vacuumInto(const QString& from, const QString& to)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(from));
    const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(to) + "'";
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("VACUUM INTO failed: %s", sqlite3_errmsg(db));
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    // Everything lives in a folder of its own: no person's journal or preferences are touched.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const QString old = home.filePath(QStringLiteral("v1.store"));
    SeedOptions options;
    options.days = 5 * 365;
    options.today = QDate(2026, 3, 1);
    const HistoricSummary summary = HistoricJournal::write(old, QuorvelSchemaV1::schema(), options);
    int records = 0;
    for (const int count : summary.written)
        records += count;
    out << "version-1 journal records: " << records << Qt::endl;
    out << "store file (MiB): " << QString::number(QFileInfo(old).size() / 1048576.0, 'f', 1) << Qt::endl;

    UserDefaults flags(QStringLiteral("migrate-bench"));
    const store::MigrationPlan plan = QuorvelMigrationPlan::plan(flags);
    const QString path = home.filePath(QStringLiteral("Quorvel.store"));
    const double migrate = timeMedian(
        [&] {
            copyFresh(old, path);
            flags.remove(UpgradeJobs::kIdeaOriginalsFlag);
            flags.remove(UpgradeJobs::kProjectColoursFlag);
        },
        [&] {
            store::Container::open({path, false}, QuorvelSchemaV7::schema(), plan);
        });
    const QString copy = home.filePath(QStringLiteral("copy.store"));
    const double vacuum = timeMedian([&] { QFile::remove(copy); }, [&] { vacuumInto(old, copy); });
    out << "migrate 1.0.0 to 7.0.0 on open, median (ms): " << QString::number(migrate, 'f', 2) << Qt::endl;
    out << "VACUUM INTO of the same file, median (ms): " << QString::number(vacuum, 'f', 2) << Qt::endl;
    out << "ratio migrate / VACUUM INTO: " << QString::number(migrate / vacuum, 'f', 2) << Qt::endl;
    return 0;
}
