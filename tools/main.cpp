// quorvel-seed: writes a deterministic journal into a new store file, as the phone would have.
#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"
#include "platform/store/StoreError.h"
#include "tools/JournalSeeder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-seed"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a realistic journal into a new store file. The same seed, days and "
                       "today give the same journal."));
    parser.addHelpOption();
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the journal."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption daysOption(QStringLiteral("days"),
                                        QStringLiteral("Days of journal, ending today."), QStringLiteral("D"),
                                        QStringLiteral("365"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The store file to create."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption todayOption(
        QStringLiteral("today"), QStringLiteral("The journal's last day (default: the current date)."),
        QStringLiteral("yyyy-MM-dd"));
    parser.addOptions({seedOption, daysOption, outOption, todayOption});
    parser.process(app);

    QTextStream err(stderr);
    bool seedOk = false;
    bool daysOk = false;
    SeedOptions options;
    options.seed = parser.value(seedOption).toULongLong(&seedOk);
    options.days = parser.value(daysOption).toInt(&daysOk);
    if (parser.isSet(todayOption))
        options.today = QDate::fromString(parser.value(todayOption), Qt::ISODate);
    const QString path = parser.value(outOption);
    if (!seedOk || !daysOk || options.days < 1 || path.isEmpty() ||
        (parser.isSet(todayOption) && !options.today.isValid())) {
        err << parser.helpText();
        return 2;
    }

    // Never write into an existing store: it may be someone's journal.
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(file)) {
            err << "quorvel-seed: " << file << " already exists; give a path for a new store.\n";
            return 1;
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());

    try {
        const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
        const auto container =
            store::Container::open({path, false}, schema, store::MigrationPlan{{schema}, {}});
        const SeedSummary summary = JournalSeeder::seed(container->mainContext(), options);
        QTextStream out(stdout);
        for (auto it = summary.counts.cbegin(); it != summary.counts.cend(); ++it)
            out << it.key() << ' ' << it.value() << '\n';
        out << "total " << summary.total() << '\n' << "wrote " << path << '\n';
    } catch (const store::StoreError& error) {
        err << "quorvel-seed: " << error.description() << '\n';
        return 1;
    }
    return 0;
}
