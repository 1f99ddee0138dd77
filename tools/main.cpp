// quorvel-seed: writes a deterministic journal into a new store file, as the phone would have.
#include "model/QuorvelSchemaV7.h"
#include "model/history/QuorvelSchemaV1.h"
#include "model/history/QuorvelSchemaV2.h"
#include "model/history/QuorvelSchemaV3.h"
#include "model/history/QuorvelSchemaV4.h"
#include "model/history/QuorvelSchemaV5.h"
#include "model/history/QuorvelSchemaV6.h"
#include "platform/store/Container.h"
#include "platform/store/StoreError.h"
#include "tools/HistoricJournal.h"
#include "tools/JournalSeeder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <optional>
#include <stdexcept>

namespace {

// The schema a store of that major version was written with; none for one this tool cannot write.
std::optional<store::SchemaVersion> schemaOfVersion(int major)
{
    switch (major) {
    case 1:
        return QuorvelSchemaV1::schema();
    case 2:
        return QuorvelSchemaV2::schema();
    case 3:
        return QuorvelSchemaV3::schema();
    case 4:
        return QuorvelSchemaV4::schema();
    case 5:
        return QuorvelSchemaV5::schema();
    case 6:
        return QuorvelSchemaV6::schema();
    case 7:
        return QuorvelSchemaV7::schema();
    default:
        return std::nullopt;
    }
}

} // namespace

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
    const QCommandLineOption versionOption(
        QStringLiteral("schema-version"),
        QStringLiteral("Write the store a build of this older schema version (1 to 6) would have written."),
        QStringLiteral("N"), QStringLiteral("7"));
    const QCommandLineOption todayTodosOption(
        QStringLiteral("today-todos"),
        QStringLiteral("Fresh to-dos on the last day (default: a usual morning's five; at most 100000)."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({seedOption, daysOption, outOption, todayOption, versionOption, todayTodosOption});
    parser.process(app);

    QTextStream err(stderr);
    bool seedOk = false;
    bool daysOk = false;
    SeedOptions options;
    options.seed = parser.value(seedOption).toULongLong(&seedOk);
    options.days = parser.value(daysOption).toInt(&daysOk);
    bool todayTodosOk = false;
    options.todayTodos = parser.value(todayTodosOption).toInt(&todayTodosOk);
    if (parser.isSet(todayOption))
        options.today = QDate::fromString(parser.value(todayOption), Qt::ISODate);
    const QString path = parser.value(outOption);
    const std::optional<store::SchemaVersion> schema = schemaOfVersion(parser.value(versionOption).toInt());
    if (!seedOk || !daysOk || options.days < 1 || !todayTodosOk || options.todayTodos < 0 || path.isEmpty() ||
        !schema || (parser.isSet(todayOption) && !options.today.isValid())) {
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
        QTextStream out(stdout);
        if (schema->version == QuorvelSchemaV7::versionIdentifier()) {
            const auto container =
                store::Container::open({path, false}, *schema, store::MigrationPlan{{*schema}, {}});
            const SeedSummary summary = JournalSeeder::seed(container->mainContext(), options);
            for (auto it = summary.counts.cbegin(); it != summary.counts.cend(); ++it)
                out << it.key() << ' ' << it.value() << '\n';
            out << "total " << summary.total() << '\n';
        } else {
            const HistoricSummary summary = HistoricJournal::write(path, *schema, options);
            int total = 0;
            for (auto it = summary.written.cbegin(); it != summary.written.cend(); ++it) {
                out << it.key() << ' ' << it.value();
                if (const int leftOut = summary.leftOut.value(it.key()))
                    out << " (" << leftOut << " left out: they repeat a unique value)";
                out << '\n';
                total += it.value();
            }
            out << "total " << total << " at schema version " << schema->version.toString() << '\n';
        }
        out << "wrote " << path << '\n';
    } catch (const store::StoreError& error) {
        err << "quorvel-seed: " << error.description() << '\n';
        return 1;
    } catch (const std::logic_error& error) {
        err << "quorvel-seed: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
