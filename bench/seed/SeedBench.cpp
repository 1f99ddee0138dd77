// Writes a five-year journal with the seed tool, then measures what the journal screens pay at start:
// opening the store in a fresh container and fetching every entry sorted by day, against raw SQLite
// reading the same rows. Prints one figure a line, the ratio last. Build in Release to measure.
#include "model/Entry.h"
#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"
#include "tools/JournalSeeder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The store's size on disk includes the write-ahead log and shared-memory files SQLite can keep
// beside it. QFileInfo gives 0 for a file that does not exist, so a missing one adds nothing.
qint64 storeBytes(const QString& path)
{
    qint64 bytes = 0;
    for (const QString& file : {path, path + "-wal", path + "-shm"})
        bytes += QFileInfo(file).size();
    return bytes;
}

// The same rows and columns, straight from SQLite.
int rawFetch(const QString& path)
{
    sqlite3* db = nullptr;
    // Read-only without the create flag, so a wrong path cannot leave a new, empty database
    // behind.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"Entry\" ORDER BY \"day\"", -1, &statement, nullptr);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // Text cells are decoded to QString and dropped, so the raw side also pays for the
            // conversion from UTF-8; cells of other types are only stepped over.
            if (sqlite3_column_type(statement, column) == SQLITE_TEXT)
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                  sqlite3_column_bytes(statement, column));
        }
        ++rows;
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvel.store");
    const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
    const store::MigrationPlan plan{{schema}, {}};
    // 5 * 365 + 1 = 1826 days, five years with one leap day. The date is fixed so that runs on
    // different days use the same one.
    const SeedOptions options{1, 5 * 365 + 1, QDate(2025, 6, 30)};

    QElapsedTimer timer;
    timer.start();
    SeedSummary summary;
    {
        // The block destroys this container before the timer is read, so closing it counts as
        // seeding and the next open starts afresh.
        auto container = store::Container::open({path, false}, schema, plan);
        summary = JournalSeeder::seed(container->mainContext(), options);
    }
    const double seedSeconds = seconds(timer);

    timer.restart();
    auto container = store::Container::open({path, false}, schema, plan);
    const double openSeconds = seconds(timer);
    timer.restart();
    const QList<Entry*> entries =
        container->mainContext().fetch<Entry>(store::FetchDescriptor().sortedBy("day"));
    qsizetype textBytes = 0;
    // Reading both strings inside the timed span counts any work put off until a field is used.
    // The sizes are UTF-16 units, not bytes.
    for (Entry* entry : entries)
        textBytes += entry->title().size() + entry->text().size();
    const double fetchSeconds = seconds(timer);
    // Closed after the fetch time is taken and before the timer restarts, so closing counts in
    // neither figure. From here on the list is used only for its size, not its pointers.
    container.reset();

    timer.restart();
    const int rawRows = rawFetch(path);
    const double rawSeconds = seconds(timer);

    std::printf("seed_days %d\n", options.days);
    std::printf("seed_records %d\n", summary.total());
    std::printf("seed_seconds %.3f\n", seedSeconds);
    std::printf("store_bytes %lld\n", static_cast<long long>(storeBytes(path)));
    std::printf("open_seconds %.4f\n", openSeconds);
    std::printf("fetch_entries %lld\n", static_cast<long long>(entries.size()));
    std::printf("fetch_entries_seconds %.4f\n", fetchSeconds);
    std::printf("raw_sqlite_entries %d\n", rawRows);
    std::printf("raw_sqlite_seconds %.4f\n", rawSeconds);
    std::printf("text_chars %lld\n", static_cast<long long>(textBytes));
    // Opening the container is left out of the fetch time, while the raw time includes opening and
    // closing the database. A fetch of 0.30 s against 0.10 s raw prints 3.00.
    std::printf("ratio_fetch_vs_raw %.2f\n", fetchSeconds / rawSeconds);
    return 0;
}
