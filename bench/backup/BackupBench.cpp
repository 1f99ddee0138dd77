// Measures the start after a crash: the live store (29 MiB) matches the last backup of this build but
// its log does not, so a new backup is taken. Telling them apart should cost next to nothing beside
// the copy itself. Baseline: copying the same files. Prints one figure a line, the ratio last. Build
// in Release.
#include "app/storage/StoreBackup.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

constexpr int kRuns = 9;
constexpr qint64 kStoreBytes = 29 * 1024 * 1024;

// Missing parent folders are created and an existing file is replaced, so the result holds `size`
// bytes of `fill`.
void writeFile(const QString& path, qint64 size, char fill)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray block(1 << 20, fill);
    // The last block is cut to what is left: 2.5 MiB would go out as 1, 1 and 0.5 MiB.
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
}

// Takes a copy, so sorting leaves the caller's order alone. Nine values give index 4, the fifth
// smallest; an empty vector would be read out of range.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Must come before `defaults` is made, so that a settings path looked up through this variable
    // falls in the temporary home.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    UserDefaults defaults(QStringLiteral("bench-backup"));
    const QString store = home.filePath(QStringLiteral("Quorvel/Quorvel.store"));
    writeFile(store, kStoreBytes, 'j');
    // 4 MiB here against 1 MiB in the backup: the logs differ in size, while the two stores are
    // equal byte for byte.
    writeFile(store + "-wal", 4 * 1024 * 1024, 'w');
    const QString lastBackup = home.filePath(QStringLiteral("Backups/12-2026-01-01-000000"));
    writeFile(lastBackup + "/Quorvel.store", kStoreBytes, 'j');
    writeFile(lastBackup + "/Quorvel.store-wal", 1024 * 1024, 'w');

    std::vector<double> backups;
    std::vector<double> copies;
    for (int run = 0; run < kRuns; ++run) {
        StoreBackup backup;
        backup.storeURL = store;
        backup.backupsDirectory = home.filePath(QStringLiteral("Backups"));
        backup.build = QStringLiteral("12");
        backup.defaults = &defaults;
        // The run number becomes the seconds, so run 3 is stamped 10:00:03. This holds for up to
        // 60 runs.
        backup.now = [run] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0, run)); };
        QElapsedTimer timer;
        timer.start();
        const std::optional<QString> made = backup.backupIfNeeded();
        backups.push_back(timer.nsecsElapsed() / 1e6);
        // A run that copied nothing would pull the median down, so it ends the benchmark instead.
        if (!made || *made == lastBackup)
            qFatal("the backup was not taken");
        // Leaves `lastBackup` for the next run to be compared with.
        QDir(*made).removeRecursively();

        const QString copy = home.filePath(QStringLiteral("copy"));
        QDir().mkpath(copy);
        timer.restart();
        for (const QString& suffix : StoreBackup::fileSuffixes()) {
            if (QFile::exists(store + suffix))
                QFile::copy(store + suffix, copy + "/Quorvel.store" + suffix);
        }
        copies.push_back(timer.nsecsElapsed() / 1e6);
        // QFile::copy does not overwrite, so with these files left in place later runs would time
        // failed copies.
        QDir(copy).removeRecursively();
    }
    const double backup = median(backups);
    const double copy = median(copies);
    out << "backup after a crash, median (ms): " << QString::number(backup, 'f', 2) << Qt::endl;
    out << "plain copy of the same files, median (ms): " << QString::number(copy, 'f', 2) << Qt::endl;
    out << "ratio backup / copy: " << QString::number(backup / copy, 'f', 2) << Qt::endl;
    return 0;
}
