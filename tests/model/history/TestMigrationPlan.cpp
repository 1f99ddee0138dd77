/*
 * Takes store files written at versions 1 to 7 through the migration plan and checks what comes
 * out. One seed gives both the current-version journal and the older ones, so the migrated and
 * seeded stores can be compared record by record, with expected() working out what each property
 * should hold. Tests work on copies in a fresh directory, and open() is the way into the plan. It
 * clears a shared list of stages that a message handler refills from the log, so checks on stages
 * must follow the open they concern. Further tests cover a hand-written journal, the two steps
 * that move mentions between links, and opens that fail part way.
 */
#include "model/QuorvelSchemaV7.h"
#include "model/history/QuorvelMigrationPlan.h"
#include "model/history/UpgradeJobs.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/store/StoreError.h"
#include "tests/model/history/FrozenStore.h"
#include "tests/model/history/HistoryStoreFiles.h"
#include "tests/model/history/StatementLog.h"
#include "tests/support/TestSupport.h"
#include "tools/HistoricJournal.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// The seed journal and each older journal must be written with these same options. The comparison
// pairs their records by position and identifier, so different options on one side would break it.
const SeedOptions kOptions{7, 120, QDate(2024, 6, 12)};

// The stages a migration logs, as "from to".
QStringList& loggedStages()
{
    // Shared by the message handler, which is a plain function without access to the test object,
    // and by the tests, which read it after open() has cleared and refilled it.
    static QStringList stages;
    return stages;
}

// Installed for the whole test run. A message "migrating the store from 1.0.0 to 2.0.0" is kept as
// "1.0.0 2.0.0"; one that does not match is dropped, not passed on to the previous handler.
void recordStages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // The stage checks rest on the wording of this log line: if the message changes, the list
    // stays empty and they fail.
    static const QRegularExpression stage(QStringLiteral("migrating the store from (\\S+) to (\\S+)"));
    const auto match = stage.match(message);
    if (match.hasMatch())
        loggedStages().append(match.captured(1) + ' ' + match.captured(2));
}

// Journals of every version, each written once from the same seed, and that seed's own journal.
class Journals {
public:
    // Built on first use and kept until the process ends, so the files outlive the per-test
    // directories and serve all data rows.
    static Journals& shared()
    {
        static Journals journals;
        return journals;
    }
    QString seed() const { return m_dir.filePath("seed.store"); }
    // Writes a journal the first time its version is asked for; after that the existing file is
    // the sign that it is done. The callers pass 1 to 6 and use seed() for version 7. The path is
    // that of the shared file, so a test that migrates must copy it first.
    QString version(int major)
    {
        const QString path = m_dir.filePath(QStringLiteral("v%1.store").arg(major));
        if (!QFile::exists(path))
            HistoricJournal::write(path, frozenVersion(major), kOptions);
        return path;
    }

private:
    // The plan holds only the current version, so no stage runs here. The container is local and
    // is gone when the constructor returns, before anyone can copy the file.
    Journals()
    {
        const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
        auto container = store::Container::open({seed(), false}, schema, store::MigrationPlan{{schema}, {}});
        JournalSeeder::seed(container->mainContext(), kOptions);
    }
    QTemporaryDir m_dir;
};

// Turns a value into text so that two can be compared and shown in a failure. The list, JSON and
// byte types need their own branches because QVariant::toString() gives nothing or a lossy result
// for them, and different values could then look equal.
QString text(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<QUuid>>()) {
        QStringList uuids;
        for (const QUuid& uuid : value.value<QList<QUuid>>())
            uuids.append(uuid.toString());
        return uuids.join(',');
    }
    if (value.metaType() == QMetaType::fromType<QJsonArray>())
        return QString::fromUtf8(QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact));
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return QString::fromLatin1(value.toByteArray().toHex());
    // Milliseconds since the epoch compare the instant alone, whatever time zone the two values
    // are expressed in.
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return QString::number(value.toDateTime().toMSecsSinceEpoch());
    // An unset value reads "none" while an empty string stays empty, so the comparison tells the
    // two apart.
    return value.isNull() ? QStringLiteral("none") : value.toString();
}

// Compares links by the target's persistent identifier, since the records of two stores are
// different objects. This works because migration must keep identifiers, which
// migratesEveryVersion() checks for each record it compares.
QString linkText(store::Record* target)
{
    return target ? target->persistentIdentifier().toString() : QStringLiteral("none");
}

// The version in which a class, or a property of a class older than it, joined the schema.
const QHash<QString, int> kClassSince{{"TodoItem", 2},          {"DayRecord", 2},   {"Idea", 2},
                                      {"CombineSuggestion", 2}, {"IdeaThought", 3}, {"GratitudeItem", 4},
                                      {"BehaviourTag", 4},      {"Insight", 4},     {"WrapUp", 4}};
// A property that is not listed counts as present since version 1. Those that arrived together
// with their class need no entry, because a store older than the class has no records of it to
// compare. A property added later to an existing class needs one, or expected() will ask for the
// seed's value in older stores.
const QHash<QString, int> kPropertySince{
    {"Entity.colorKey", 2},
    {"Entity.isPersonal", 2},
    {"Signal.projectName", 2},
    {"Idea.originalText", 3},
    {"Idea.originalCreatedAt", 3},
    {"Idea.originalSource", 3},
    {"Session.gratitudeStatusRaw", 4},
    {"Session.behaviourTaggedAt", 4},
    {"TodoItem.insightID", 4},
    {"TodoItem.weeklyTarget", 4},
    {"TodoItem.habitProgress", 4},
    {"TodoItem.habitWeekStart", 4},
};

// What a migrated record holds, by the rules a store of version `start` goes through: a property keeps
// its value, or takes the default of the version that added it; the jobs after version 2 fill the
// originals of ideas and the colours of projects and day-record items; every mention keeps its person
// or project.
QString expected(int start, store::Record* seed, const store::PropertyDescription& p,
                 const QHash<QUuid, ProjectColor>& colours)
{
    const QString entity = seed->entity().name;
    const QString key = entity + '.' + p.name;
    // Both jobs belong to the stage from 2 to 3, so only stores that start at 1 or 2 pass through
    // them; a store of version 3 or later keeps what it has.
    const bool jobsRan = start <= 2;
    // Links are settled before the version table is looked at. Tag.linkedEntity only arrives with
    // version 6, yet older stores must still end with the seed's target, because the mention steps
    // carry it over from the first link.
    if (p.kind == store::PropertyKind::ToOne)
        return linkText(seed->toOne(p.name));
    // Must come before the default lookup: these properties joined at version 3, so for a version
    // 2 store that lookup would expect the default instead of the copied value. Version 1 stores
    // never get here, as they hold no ideas.
    if (jobsRan && entity == "Idea" && key.startsWith("Idea.original")) {
        const QString from = p.name == "originalText"        ? QStringLiteral("body")
                             : p.name == "originalCreatedAt" ? QStringLiteral("createdAt")
                                                             : QStringLiteral("captureRaw");
        return text(seed->value(from));
    }
    // Only projects are coloured by the job. Another entity falls through: from version 1 it takes
    // the default of version 2, from version 2 it keeps the seed's value.
    if (jobsRan && key == "Entity.colorKey" && seed->value("kindRaw").toString() == "project")
        return toRaw(colours.value(seed->value("id").toUuid()));
    // The expected items come from the job's own function, so this checks that the recolouring was
    // applied with the right colours, not the rule inside it.
    if (jobsRan && key == "DayRecord.items")
        return text(UpgradeJobs::recolourItems(seed->value("items").toJsonArray(), colours));
    if (const int since = kPropertySince.value(key, 1); since > start) {
        // The default of the version that added it: none, isPersonal false, habitProgress 0.
        const store::SchemaVersion schema = frozenVersion(since);
        // The version in kPropertySince must be one whose frozen schema really holds the property,
        // since the index found here is used unchecked.
        const store::EntityDescription* added = schema.entity(entity);
        return text(added->properties[added->indexOf(p.name)].defaultValue);
    }
    return text(seed->value(p.name));
}

// The colours the job gives the seed's projects as a store of version `start` holds them (before
// version 2 no project is personal).
QHash<QUuid, ProjectColor> seedColours(store::Context& seed, int start)
{
    // Rebuilds the job's input from the seed, because the migrated store already holds the result.
    // For starts above 2 the colours are still worked out, but expected() does not use them.
    QList<UpgradeJobs::ColourCandidate> candidates;
    for (store::Record* project :
         seed.fetch("Entity", store::FetchDescriptor().where("kindRaw", QStringLiteral("project")))) {
        // The status decides the fourth field below: it is true only for a confirmed project that
        // is neither killed nor archived.
        const QString status = project->value("statusRaw").toString();
        candidates.append(
            {project->value("id").toUuid(), project->value("name").toString(),
             start >= 2 && project->value("isPersonal").toBool(),
             project->value("isConfirmed").toBool() && status != "killed" && status != "archived",
             project->value("createdAt").toDateTime()});
    }
    return UpgradeJobs::assignColours(candidates);
}

// Start 5 gives "5.0.0 6.0.0" and "6.0.0 7.0.0"; start 7 gives an empty list, as a current store
// has nothing to go through.
QStringList stagesFrom(int start)
{
    QStringList stages;
    for (int major = start; major < 7; ++major)
        stages.append(QStringLiteral("%1.0.0 %2.0.0").arg(major).arg(major + 1));
    return stages;
}

} // namespace

class TestMigrationPlan : public QObject {
    Q_OBJECT

    UserDefaults* m_flags = nullptr;
    // Replaced before each test, which deletes the previous directory along with the stores in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QtMessageHandler m_previous = nullptr;

    // Gives the test its own file to migrate, so the shared journals stay at their version. The
    // old target is removed first because QFile::copy() does not overwrite, and a failed copy ends
    // the whole run.
    QString copyOf(const QString& source)
    {
        const QString path = m_dir->filePath("Quorvel.store");
        QFile::remove(path);
        if (!QFile::copy(source, path))
            qFatal("cannot copy %s", qPrintable(source));
        return path;
    }

    // Clears the stages first, so the list afterwards describes this open alone, even if writing a
    // journal logged something before. When the open throws, the stages logged up to that point
    // remain and can be checked. The caller owns the container.
    std::unique_ptr<store::Container> open(const QString& path)
    {
        loggedStages().clear();
        return store::Container::open({path, false}, QuorvelSchemaV7::schema(),
                                      QuorvelMigrationPlan::plan(*m_flags));
    }

    // Asks whether a flag is present, not whether it is true, so a flag stored as false counts as
    // well.
    bool anyFlag() const
    {
        return m_flags->contains(UpgradeJobs::kIdeaOriginalsFlag) ||
               m_flags->contains(UpgradeJobs::kProjectColoursFlag);
    }

private slots:
    void initTestCase()
    {
        enterTestMode();
        m_flags = new UserDefaults(QStringLiteral("migration-plan-test"), this);
        m_previous = qInstallMessageHandler(recordStages);
    }
    void cleanupTestCase() { qInstallMessageHandler(m_previous); }

    // Qt Test calls this before every test function and every data row. The flags live outside the
    // temporary directory, so they must be removed here or one row's jobs would show up in the
    // next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_flags->remove(UpgradeJobs::kIdeaOriginalsFlag);
        m_flags->remove(UpgradeJobs::kProjectColoursFlag);
    }

    void migratesEveryVersion_data()
    {
        QTest::addColumn<int>("start");
        for (int major = 1; major <= 7; ++major)
            QTest::addRow("%d.0.0", major) << major;
    }

    void migratesEveryVersion()
    {
        QFETCH(int, start);
        Journals& journals = Journals::shared();
        // The seed is already at version 7, so that row checks that a current store opens
        // unchanged and without a stage.
        const QString path = copyOf(start == 7 ? journals.seed() : journals.version(start));
        const auto container = open(path);
        QCOMPARE(loggedStages(), stagesFrom(start));
        QCOMPARE(m_flags->boolean(UpgradeJobs::kIdeaOriginalsFlag), start <= 2);
        QCOMPARE(m_flags->boolean(UpgradeJobs::kProjectColoursFlag), start <= 2);

        const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
        // The seed is opened in place and only read, under a plan without stages. It does not go
        // through open(), so the logged stages are left alone.
        auto seedStore =
            store::Container::open({journals.seed(), false}, schema, store::MigrationPlan{{schema}, {}});
        store::Context& seed = seedStore->mainContext();
        store::Context& migrated = container->mainContext();
        const QHash<QUuid, ProjectColor> colours = seedColours(seed, start);
        for (const auto& entity : schema.entities) {
            const QList<store::Record*> records = migrated.fetch(entity->name);
            // A class that joined after the starting version must exist but be empty: from version
            // 2, Idea has records and IdeaThought has none.
            if (kClassSince.value(entity->name, 1) > start) {
                QVERIFY2(records.isEmpty(), qPrintable(entity->name));
                continue;
            }
            const QList<store::Record*> seeded = seed.fetch(entity->name);
            QCOMPARE(records.size(), seeded.size());
            for (int i = 0; i < records.size(); ++i) {
                // Records are paired by their position in the two fetches. This check proves that
                // the pair is the same record before its values are compared.
                QCOMPARE(records[i]->persistentIdentifier(), seeded[i]->persistentIdentifier());
                for (const auto& p : entity->properties) {
                    // To-many properties are not compared here; the hand-written journal checks
                    // several of them by count.
                    if (p.kind == store::PropertyKind::ToMany)
                        continue;
                    const QString actual = p.kind == store::PropertyKind::ToOne
                                               ? linkText(records[i]->toOne(p.name))
                                               : text(records[i]->value(p.name));
                    const QString wanted = expected(start, seeded[i], p, colours);
                    // Fails by hand rather than with QCOMPARE so that the message names the class,
                    // property and record; long values are cut to 120 characters.
                    if (actual != wanted)
                        QFAIL(qPrintable(QStringLiteral("%1.%2 of record %3: %4, expected %5")
                                             .arg(entity->name, p.name)
                                             .arg(i)
                                             .arg(actual.left(120), wanted.left(120))));
                }
            }
        }

        // Values stored whole come through every stage byte for byte.
        SqliteFile file(path);
        SqliteFile original(journals.seed());
        for (const auto& entity : schema.entities) {
            if (kClassSince.value(entity->name, 1) > start)
                continue;
            for (const auto& p : entity->properties) {
                // Only the list types are compared as raw columns. kPropertySince is not consulted
                // here, so a list property added to an older class would be compared with the
                // seed's value and need an exception.
                if (p.type != store::AttributeType::ValueList && p.type != store::AttributeType::StringList &&
                    p.type != store::AttributeType::UuidList)
                    continue;
                if (start <= 2 && entity->name == "DayRecord")
                    continue; // recoloured, above
                QVERIFY2(file.column(entity->name, p.name) == original.column(entity->name, p.name),
                         qPrintable(entity->name + '.' + p.name));
            }
        }
    }

    // The journal typed by hand, with what it must hold afterwards written out by hand too.
    void migratesTheHandWrittenJournal()
    {
        // The block closes the file before the container opens it. exec() is expected to return an
        // empty string when the script succeeds.
        const QString path = m_dir->filePath("Quorvel.store");
        {
            SqliteFile file(path, true);
            QCOMPARE(file.exec(fileBytes(historyFixture("v1-hand.sql"))), QString());
        }
        const auto container = open(path);
        QCOMPARE(loggedStages(), stagesFrom(1));
        store::Context& context = container->mainContext();

        store::Record* sam =
            context.fetch("Entity", store::FetchDescriptor().where("name", QStringLiteral("Sam"))).value(0);
        store::Record* garden =
            context.fetch("Entity", store::FetchDescriptor().where("name", QStringLiteral("Garden")))
                .value(0);
        // value(0) gives a null pointer when a fetch finds nothing, so this must come before the
        // records are used.
        QVERIFY(sam && garden);
        // A version 1 file has no colour column, so Garden's colour below can only come from the
        // migration, while Sam must end with none.
        QCOMPARE(sam->value("colorKey"), QVariant());
        QCOMPARE(garden->value("colorKey"), QVariant(QStringLiteral("lime")));
        QCOMPARE(sam->value("isPersonal"), QVariant(false));
        QCOMPARE(garden->value("isConfirmed"), QVariant(false));
        // 1704500000000 ms is 2024-01-06 00:13:20 UTC.
        QCOMPARE(garden->value("pulseSnoozedUntil"),
                 QVariant(QDateTime::fromMSecsSinceEpoch(1704500000000, Qt::UTC)));
        QCOMPARE(sam->toMany("linkedTags").size(), 2);

        store::Record* walk =
            context.fetch("Entry", store::FetchDescriptor().where("title", QStringLiteral("A long walk")))
                .value(0);
        QVERIFY(walk);
        QCOMPARE(walk->toMany("sessionsStore").size(), 2);
        QCOMPARE(walk->toMany("scoresStore").size(), 2);
        QCOMPARE(walk->toMany("emotionsStore").size(), 1);
        QCOMPARE(walk->toMany("signalsStore").size(), 1);
        QCOMPARE(walk->toMany("importedNotesStore").size(), 1);
        QCOMPARE(walk->value("photoAssetIDs"), QVariant(QStringList{"photo-7"}));
        // The version 1 file knows only the first link. The step after version 6 must copy it to
        // linkedEntity before version 7 drops the old column, or these mentions would lose Sam.
        for (store::Record* tag : walk->toMany("tagsStore"))
            QCOMPARE(tag->toOne("linkedEntity"), sam);

        store::Record* failed =
            context.fetch("Session", store::FetchDescriptor().where("statusRaw", QStringLiteral("failed")))
                .value(0);
        QVERIFY(failed);
        QCOMPARE(failed->value("lastError"), QVariant(QStringLiteral("The write-up timed out.")));
        QCOMPARE(failed->value("duration"), QVariant(95.25));
        QCOMPARE(failed->value("gratitudeStatusRaw"), QVariant());
        // QJsonDocument writes object keys in alphabetical order, so the text expected here is
        // sorted, whatever the order in the script.
        QCOMPARE(
            text(failed->value("digInQuestions")),
            QStringLiteral(
                "[{\"askedAt\":1704222100000,\"id\":\"d1000000-0000-4000-8000-000000000001\","
                "\"question\":\"What did Sam say?\",\"round\":1,\"why\":\"You mentioned Sam twice.\"}]"));
        QCOMPARE(context.fetch("Signal").value(0)->value("projectName"), QVariant());
        // An unset number must stay unset and not turn into 0.
        QCOMPARE(
            context.fetch("Score", store::FetchDescriptor().where("dimensionRaw", QStringLiteral("energy")))
                .value(0)
                ->value("confirmedValue"),
            QVariant());
        QCOMPARE(context.fetch("Metric").value(0)->value("value"), QVariant(10432.0));
        QCOMPARE(text(context.fetch("SearchChunk").value(0)->value("vector")),
                 QStringLiteral("0000803f000000bf"));
        QCOMPARE(context.fetch("Idea").size(), 0);
        // No unique attribute is left: a second note with the same hash is stored.
        store::Record* note = context.create("ImportedNote");
        // A unique index left behind in the file would make the insert fail at the save.
        note->setValue("contentHash", context.fetch("ImportedNote").value(0)->value("contentHash"));
        context.save();
        QCOMPARE(context.fetch("ImportedNote").size(), 2);
    }

    void mentionSteps_data()
    {
        QTest::addColumn<bool>("beforeTheLastStage"); // else after the change to version 6
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("writes");
        // Four combinations for each of two steps, eight rows. "A" and "B" name entities and an
        // empty string means no link. When the links differ, the second one wins.
        for (bool last : {false, true}) {
            const char* when = last ? "before 7" : "after 6";
            QTest::addRow("%s: first link only", when) << last << "A"
                                                       << ""
                                                       << "A" << 1;
            QTest::addRow("%s: both the same", when) << last << "A"
                                                     << "A"
                                                     << "A" << 0;
            QTest::addRow("%s: both different", when) << last << "A"
                                                      << "B"
                                                      << "B" << 0;
            // The only combination where the steps differ in writes: the step after 6 writes an
            // empty link over an empty one, the step before 7 leaves it alone.
            QTest::addRow("%s: neither", when) << last << ""
                                               << ""
                                               << "" << (last ? 0 : 1);
        }
    }

    // The step after version 6 writes every mention without a second link, also when the first is empty
    // too; the one before version 7 only those it changes.
    void mentionSteps()
    {
        QFETCH(bool, beforeTheLastStage);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        QFETCH(int, writes);
        FrozenStore v6(QuorvelSchemaV6::schema());
        store::Context& context = v6.open();
        QHash<QString, store::Record*> entities;
        for (const QString name : {"A", "B"}) {
            entities.insert(name, context.create("Entity"));
            entities[name]->setValue("name", name);
        }
        store::Record* tag = context.create("Tag");
        // Looking up an empty name in the hash gives a null pointer, which leaves that link unset.
        tag->setToOne("entity", entities.value(first));
        tag->setToOne("linkedEntity", entities.value(second));
        context.save();

        // Connected only after the setup is saved, so the count holds the step's own writes. It
        // counts change signals for this tag's second link, including one that does not alter the
        // value.
        int written = 0;
        QObject::connect(
            &context, &store::Context::propertyChanged, [&](store::Record* record, int property) {
                written += record == tag && record->entity().properties[property].name == "linkedEntity";
            });
        if (beforeTheLastStage)
            QuorvelMigrationPlan::willMigrateV6toV7(context);
        else
            QuorvelMigrationPlan::didMigrateV5toV6(context);
        QCOMPARE(written, writes);
        store::Record* linked = v6.open().fetch("Tag").value(0)->toOne("linkedEntity");
        QCOMPARE(linked ? linked->value("name").toString() : QString(), expected);
    }

    // With no mentions to go through, both steps must finish without an exception and create
    // nothing.
    void mentionStepsOnAnEmptyStore()
    {
        FrozenStore v6(QuorvelSchemaV6::schema());
        store::Context& context = v6.open();
        QuorvelMigrationPlan::didMigrateV5toV6(context);
        QuorvelMigrationPlan::willMigrateV6toV7(context);
        QCOMPARE(v6.open().fetch("Tag").size(), 0);
    }

    // A store written at version 6 keeps the mentions only its first link holds.
    void version6KeepsFirstLinkMentions()
    {
        const QString path = copyOf(Journals::shared().version(6));
        // Read before the open, because the migration drops this column.
        const QStringList firsts = SqliteFile(path).column("Tag", "entity");
        const auto container = open(path);
        QCOMPARE(loggedStages(), stagesFrom(6));
        container.get()->mainContext();
        const QStringList seeded = SqliteFile(Journals::shared().seed()).column("Tag", "linkedEntity");
        QCOMPARE(SqliteFile(path).column("Tag", "linkedEntity"), seeded);
        // Guards the check above: in the version 6 journal every third mention has a first link to
        // another entity, so simply copying all the first links could not give the seed's column.
        QVERIFY(firsts != seeded);
    }

    // Whatever fails, the open fails with the store's error, the file stays as it was and no flag is set.
    void failures_data()
    {
        // The fault is a pattern for the SQL statement that is to fail, and skip is the number of
        // matches let through first.
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QString>("lastStage"); // the stage that was logged last, "" for none
        QTest::newRow("schema change 1 to 2")
            << 1 << "^ALTER TABLE \"Signal\" ADD COLUMN \"projectName\"" << 0 << "1.0.0 2.0.0";
        QTest::newRow("schema change 2 to 3") << 1 << "^CREATE TABLE \"IdeaThought\"" << 0 << "2.0.0 3.0.0";
        // Starts at 2 because a version 1 store has no ideas, so the job would have none to
        // update.
        QTest::newRow("originals job save") << 2 << "^UPDATE \"Idea\"" << 0 << "2.0.0 3.0.0";
        QTest::newRow("colours job save") << 2 << "^UPDATE \"Entity\"" << 0 << "2.0.0 3.0.0";
        QTest::newRow("schema change 3 to 4")
            << 1 << "^ALTER TABLE \"Session\" ADD COLUMN \"gratitudeStatusRaw\"" << 0 << "3.0.0 4.0.0";
        // The same statement also turns up before the wanted moment: three matches pass and the
        // fourth fails, which puts the failure in the stage from 4 to 5.
        QTest::newRow("schema change 4 to 5")
            << 1 << "^DROP INDEX IF EXISTS \"_unique_Session_id\"" << 3 << "4.0.0 5.0.0";
        QTest::newRow("schema change 5 to 6")
            << 1 << "^ALTER TABLE \"Tag\" ADD COLUMN \"linkedEntity\"" << 0 << "5.0.0 6.0.0";
        QTest::newRow("mention step save") << 1 << "^UPDATE \"Tag\"" << 0 << "5.0.0 6.0.0";
        QTest::newRow("schema change 6 to 7")
            << 1 << "^ALTER TABLE \"Tag\" DROP COLUMN \"entity\"" << 0 << "6.0.0 7.0.0";
        // Must start at 6. From an older version, the step after 6 would be the first to update
        // mentions and would hit the fault one stage too early.
        QTest::newRow("step before 7 saves") << 6 << "^UPDATE \"Tag\"" << 0 << "6.0.0 7.0.0";
        QTest::newRow("a version-4 marker on version-3 tables") << 3 << "" << 0 << "";
    }

    void failures()
    {
        QFETCH(int, start);
        QFETCH(QString, fault);
        QFETCH(int, skip);
        QFETCH(QString, lastStage);
        const QString path = copyOf(Journals::shared().version(start));
        if (fault.isEmpty()) {
            SqliteFile file(path, true);
            QCOMPARE(file.exec("UPDATE \"_quorvel_meta\" SET value = '4.0.0' WHERE name = 'schemaVersion'"),
                     QString());
        }
        // Taken after the marker is edited, so the comparison covers only what the failed open
        // did.
        const QList<QByteArray> before = storeFiles(path);
        {
            // The fault is in force only inside this block, so the files are compared after it has
            // been lifted.
            StatementLog log(fault, skip);
            try {
                open(path);
                QFAIL("the open succeeded");
            } catch (const store::StoreError& error) {
                if (fault.isEmpty())
                    QCOMPARE(error.kind(), store::StoreError::Kind::NotAStore);
                else
                    QCOMPARE(error.sqliteCode(), 10);
            }
            // Shows that the failing statement was really reached, so the row cannot pass on some
            // other error.
            if (!fault.isEmpty())
                QVERIFY(log.count(fault) > skip);
        }
        // With no stage logged the index is -1, for which value() gives an empty string, matching
        // the "" of the last row.
        QCOMPARE(loggedStages().value(loggedStages().size() - 1), lastStage);
        QCOMPARE(storeFiles(path), before);
        // The flags are not part of the store file, so undoing its changes does not undo them.
        // Rows that fail after version 3 do so once the jobs have run, and even then no flag may
        // be set.
        QVERIFY(!anyFlag());
    }
};

QTEST_GUILESS_MAIN(TestMigrationPlan)
#include "TestMigrationPlan.moc"
