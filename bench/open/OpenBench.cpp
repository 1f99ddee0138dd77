// Measures opening a five-year journal the way the program starts (folders, backup check, container
// with schema checks, file protection, bookkeeping) against raw SQLite opening the same file and
// counting the rows of every table. Prints one figure a line, the ratio last. Build in Release.
#include "app/storage/StoreFolders.h"
#include "app/storage/StoreOpening.h"
#include "model/QuorvelSchemaV7.h"
#include "platform/defaults/UserDefaults.h"
#include "tools/JournalSeeder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRuns = 25;

double medianMs(std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

template <typename Work> double timeMedian(Work work)
{
    std::vector<qint64> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed());
    }
    return medianMs(std::move(times));
}

qint64 countEveryTable(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    std::vector<QByteArray> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    qint64 rows = 0;
    for (const QByteArray& table : tables) {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM \"" + table + "\"", -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW)
            rows += sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return rows;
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

    ensureStoreFolders();
    {
        auto container = store::Container::open({storeURL()}, QuorvelSchemaV7::schema());
        SeedOptions options;
        options.days = 5 * 365;
        options.today = QDate(2026, 3, 1);
        const SeedSummary summary = JournalSeeder::seed(container->mainContext(), options);
        out << "journal records: " << summary.total() << Qt::endl;
    }
    out << "store file (MiB): " << QString::number(QFileInfo(storeURL()).size() / 1048576.0, 'f', 1)
        << Qt::endl;

    const auto openOnce = [] {
        StoreOpening opening;
        opening.open();
    };
    // The first open by this build backs the journal up; every later start skips that.
    QElapsedTimer first;
    first.start();
    openOnce();
    out << "first open by a new build, with backup (ms): "
        << QString::number(first.nsecsElapsed() / 1e6, 'f', 2) << Qt::endl;

    const qint64 rows = countEveryTable(storeURL());
    out << "rows in every table: " << rows << Qt::endl;
    const double store = timeMedian(openOnce);
    const double raw = timeMedian([] { countEveryTable(storeURL()); });
    out << "open the journal, median (ms): " << QString::number(store, 'f', 3) << Qt::endl;
    out << "raw SQLite open and count every table, median (ms): " << QString::number(raw, 'f', 3) << Qt::endl;
    out << "ratio open / raw SQLite: " << QString::number(store / raw, 'f', 2) << Qt::endl;
    return 0;
}
