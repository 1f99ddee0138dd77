#include "model/QuorvelSchemaV7.h"
#include "platform/store/StoreError.h"
#include "tests/model/history/FrozenStore.h"
#include "tests/model/history/HistoryStoreFiles.h"
#include "tests/model/history/StatementLog.h"
#include "tests/support/TestSupport.h"
#include "tools/HistoricJournal.h"

#include <QTest>
#include <stdexcept>

namespace {

const SeedOptions kOptions{7, 120, QDate(2024, 6, 12)};

// The seeder's journal in the current schema, for comparison.
struct SeedJournal {
    QTemporaryDir dir;
    QString path;
    SeedJournal() : path(dir.filePath("seed.store"))
    {
        const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
        auto container = store::Container::open({path, false}, schema, store::MigrationPlan{{schema}, {}});
        JournalSeeder::seed(container->mainContext(), kOptions);
    }
};

SeedJournal& seedJournal()
{
    static SeedJournal journal;
    return journal;
}

} // namespace

class TestHistoricJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void writesTheJournalOfAnOlderBuild_data()
    {
        QTest::addColumn<int>("major");
        for (int major = 1; major <= 6; ++major)
            QTest::addRow("%d.0.0", major) << major;
    }

    void writesTheJournalOfAnOlderBuild()
    {
        QFETCH(int, major);
        const store::SchemaVersion& schema = frozenVersion(major);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.store");
        const HistoricSummary summary = HistoricJournal::write(path, schema, kOptions);
        HistoricJournal::write(dir.filePath("b.store"), schema, kOptions);
        QCOMPARE(SqliteFile(path).dump(), SqliteFile(dir.filePath("b.store")).dump());

        // It opens under its own version as it is: a plan of that version alone has no stage to run.
        {
            const auto container =
                store::Container::open({path, false}, schema, store::MigrationPlan{{schema}, {}});
            for (const auto& entity : schema.entities) {
                const int written = summary.written.value(entity->name);
                QCOMPARE(written,
                         summary.seeded.counts.value(entity->name) - summary.leftOut.value(entity->name));
                QVERIFY2(written > 0, qPrintable(entity->name));
                QCOMPARE(container->mainContext().fetch(entity->name).size(), qsizetype(written));
            }
        }
        SqliteFile file(path);
        QCOMPARE(file.rows("SELECT value FROM \"_quorvel_meta\" WHERE name = 'schemaVersion'"),
                 QStringList{schema.version.toString()});

        // Values stored whole, and links, are the seed's own, byte for byte.
        SqliteFile seed(seedJournal().path);
        for (const auto& entity : schema.entities) {
            if (summary.leftOut.value(entity->name) > 0)
                continue;
            for (const auto& p : entity->properties) {
                const bool whole = p.type == store::AttributeType::ValueList ||
                                   p.type == store::AttributeType::StringList ||
                                   p.type == store::AttributeType::UuidList;
                if (p.kind == store::PropertyKind::ToMany ||
                    (p.kind == store::PropertyKind::Attribute && !whole &&
                     p.name != QLatin1String("originalText")))
                    continue;
                if (major == 6 && entity->name == QLatin1String("Tag") && p.name != QLatin1String("entry"))
                    continue; // below
                const QString from = entity->name == QLatin1String("Tag") && p.name == QLatin1String("entity")
                                         ? QStringLiteral("linkedEntity")
                                         : p.name;
                QVERIFY2(file.column(entity->name, p.name) == seed.column(entity->name, from),
                         qPrintable(entity->name + "." + p.name));
            }
        }

        // Version 6 mentions come in three kinds, in turn: the first link only, both links the same,
        // and a first link to another entity than the second; the second is always the seed's.
        if (major == 6) {
            const QStringList seeded = seed.column("Tag", "linkedEntity");
            const QStringList first = file.column("Tag", "entity");
            const QStringList second = file.column("Tag", "linkedEntity");
            QCOMPARE(first.size(), seeded.size());
            for (int i = 0; i < seeded.size(); ++i) {
                QCOMPARE(second[i], i % 3 == 0 ? QStringLiteral("NULL") : seeded[i]);
                QCOMPARE(first[i] == seeded[i], i % 3 != 2);
            }
        }
    }

    // A value the version holds unique is stored once: the first record keeps it, the rest are left out
    // and counted.
    void leavesOutRepeatsOfUniqueValues()
    {
        using namespace history::declare;
        using store::AttributeType;
        const QList<history::FrozenClass> classes{
            {"Metric",
             {attribute("date", AttributeType::Date), attribute("sourceRaw", AttributeType::String),
              unique("key", AttributeType::String), attribute("value", AttributeType::Double)}}};
        QTemporaryDir dir;
        const QString path = dir.filePath("m.store");
        const HistoricSummary summary =
            HistoricJournal::write(path, history::frozenSchema({1, 0, 0}, classes), kOptions);
        const QStringList firsts =
            SqliteFile(seedJournal().path)
                .rows("SELECT key, date FROM \"Metric\" WHERE \"_key\" IN "
                      "(SELECT min(\"_key\") FROM \"Metric\" GROUP BY key) ORDER BY \"_key\"");
        QVERIFY(firsts.size() > 1);
        QCOMPARE(summary.written.value("Metric"), firsts.size());
        QCOMPARE(summary.leftOut.value("Metric"), summary.seeded.counts.value("Metric") - int(firsts.size()));
        QCOMPARE(SqliteFile(path).rows("SELECT key, date FROM \"Metric\" ORDER BY \"_key\""), firsts);
    }

    // A failed save leaves the new store without a single record: all of the journal or none of it.
    void failedSaveWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.store");
        {
            // Only the older store names a mention's link "entity"; the seed's own save runs unharmed.
            const QString fault = QStringLiteral("^INSERT INTO \"Tag\" \\(\"_key\", \"entity\"");
            StatementLog log(fault, 10);
            QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                     HistoricJournal::write(path, QuorvelSchemaV2::schema(), kOptions));
            QVERIFY(log.count(fault) > 10);
        }
        SqliteFile file(path);
        const store::SchemaVersion schema = QuorvelSchemaV2::schema();
        for (const auto& entity : schema.entities)
            QCOMPARE(file.rows(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(entity->name).toUtf8()),
                     QStringList{"0"});
    }

    // A version that holds an attribute the current schema lacks cannot be written from the seed.
    void refusesAnAttributeWithoutCounterpart()
    {
        using namespace history::declare;
        const QList<history::FrozenClass> classes{{"Metric",
                                                   {attribute("date", store::AttributeType::Date),
                                                    attribute("mood", store::AttributeType::String)}}};
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 HistoricJournal::write(dir.filePath("x.store"),
                                                        history::frozenSchema({1, 0, 0}, classes), kOptions));
        QVERIFY(!QFile::exists(dir.filePath("x.store")));
    }
};

QTEST_GUILESS_MAIN(TestHistoricJournal)
#include "TestHistoricJournal.moc"
