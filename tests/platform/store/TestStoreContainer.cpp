/*
 * Opens store files through Container::open under different schemas and plans, and checks what is
 * created, refused, migrated or left alone. Three schema versions built in memory act as the
 * history: writeVersion1 puts a version 1 file on disk, and migrationPlan joins the versions with
 * a lightweight and a custom stage. The tests share only a temporary directory, renewed for each
 * run, and the injected statement faults, cleared after it. Checks that a file kept its bytes read
 * it before and after the open, so the containers and SQLite handles that prepared it have to be
 * closed by then.
 */
#include "platform/store/StoreFaults.h"
#include "tests/platform/store/StoreTestRecords.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace store;

namespace {

using P = PropertyDescription;

// A SchemaVersion holds its entities by pointer, so copying a version copies no descriptions. Code
// that alters an entity first copies the description itself, as version3 and
// invalidSchemasAreRefused do.
EntityPointer entity(const QString& name, QList<PropertyDescription> properties)
{
    return std::make_shared<EntityDescription>(EntityDescription{name, std::move(properties), {}});
}

// Three frozen versions of a small journal, written out as data like the real history:
// 1 -> 2 drops a unique attribute and a property, renames a list (recording its stored name) and adds
// non-optional attributes; 2 -> 3 adds a second link between the same two classes, which a custom
// step fills from the first.
SchemaVersion version1()
{
    // The final true makes id unique, which writeVersion1 relies on when it expects a clash. The
    // order matters too: invalidSchemasAreRefused reaches title as Note's property 1, labels as
    // property 3 and note as Label's property 0.
    return {{1, 0, 0},
            {entity("Note", {P::attribute("id", AttributeType::Uuid, false, {}, true),
                             P::attribute("title", AttributeType::String),
                             P::attribute("body", AttributeType::String),
                             P::toMany("labels", "Label", DeleteRule::Cascade, "note")}),
             entity("Label", {P::toOne("note", "Note"), P::attribute("name", AttributeType::String)})}};
}

SchemaVersion version2()
{
    // The last argument of labelsStore is the stored name, so the renamed list still finds its old
    // links. Of the added attributes only mood brings a default, 3; migratesThroughThreeVersions
    // expects distantPast() for createdAt and a new UUID in ref for every note.
    return {
        {2, 0, 0},
        {entity("Note",
                {P::attribute("id", AttributeType::Uuid), P::attribute("title", AttributeType::String),
                 P::toMany("labelsStore", "Label", DeleteRule::Cascade, "note", "labels"),
                 P::attribute("mood", AttributeType::Int, false, qint64(3)),
                 P::attribute("createdAt", AttributeType::Date), P::attribute("ref", AttributeType::Uuid)}),
         entity("Label", {P::toOne("note", "Note"), P::attribute("name", AttributeType::String)})}};
}

SchemaVersion version3()
{
    // Starting from version2 keeps the two versions alike except for the number and the new pair
    // of links.
    SchemaVersion v = version2();
    v.version = {3, 0, 0};
    auto note = std::make_shared<EntityDescription>(*v.entities[0]);
    note->properties.append(P::toMany("pinnedLabels", "Label", DeleteRule::Nullify, "pinnedNote"));
    auto label = std::make_shared<EntityDescription>(*v.entities[1]);
    // The new link goes between note and name instead of at the end, so the order of Label's
    // properties changes as well as their number.
    label->properties.insert(1, P::toOne("pinnedNote", "Note"));
    v.entities = {note, label};
    return v;
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives the same empty result as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The store may only be moved once nothing holds it open.
bool processHoldsOpen(const QString& path)
{
    // The links in /proc/self/fd show resolved paths, so the path is resolved as well. The file
    // has to exist: for a missing one canonicalFilePath() is empty, and any link target starts
    // with an empty string.
    const QString target = QFileInfo(path).canonicalFilePath();
    const auto fds = QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const auto& fd : fds) {
        // Comparing by prefix also finds the companions, whose names are the store's path followed
        // by -wal or -shm.
        if (fd.symLinkTarget().startsWith(target))
            return true;
    }
    return false;
}

} // namespace

// Opening, validating, versioning and migrating store files.
class TestStoreContainer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }
    // Qt Test runs init and cleanup around every data row too, so rows that use the same file name
    // do not meet each other's files.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        // A fault left behind by a test that ended early would otherwise hit the statements of the
        // next one.
        StoreFaults::clear();
        m_dir.reset();
    }

    void createsTheFileWithItsCompanions()
    {
        const QString path = m_dir->filePath("Quorvel.store");
        auto container = Container::open({path, true}, testSchema());
        QVERIFY(QFile::exists(path));
        // The companions are looked for while the container is open, because SQLite normally
        // removes them when the last connection closes.
        QVERIFY(QFile::exists(path + "-wal"));
        QVERIFY(QFile::exists(path + "-shm"));
        QVERIFY(container->cloudSyncEnabled());
        container.reset();
        QVERIFY(!processHoldsOpen(path));
        // The file must also be accepted on a second open, now that it exists and the first
        // container has let go of it.
        QVERIFY(Container::open({path}, testSchema()));
    }

    void refusesFilesThatAreNotStores_data()
    {
        // A row fills either content or sql. Content becomes the raw bytes of the file, sql that
        // starts with UPDATE runs on a finished store, and other sql builds a plain SQLite
        // database from nothing.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("kind");
        QByteArray garbage(8192, 'x');
        QTest::newRow("garbage") << garbage << QString() << int(StoreError::Kind::NotAStore);
        // The start of this source file serves as the text sample, so the test needs its source
        // directory at run time.
        QByteArray header = fileBytes(QFINDTESTDATA("TestStoreContainer.cpp")).left(4096);
        QTest::newRow("text file") << header << QString() << int(StoreError::Kind::NotAStore);
        QTest::newRow("another program's database")
            << QByteArray() << "CREATE TABLE things (a)" << int(StoreError::Kind::NotAStore);
        // The application id alone must not be enough to pass as a store.
        QTest::newRow("our id without metadata")
            << QByteArray()
            << QString("PRAGMA application_id = %1; CREATE TABLE t (a)").arg(Container::kApplicationId)
            << int(StoreError::Kind::NotAStore);
        // Here both the id and a version entry are present, but no entity has a table.
        QTest::newRow("a table missing")
            << QByteArray()
            << QString("PRAGMA application_id = %1; CREATE TABLE _quorvel_meta (name TEXT PRIMARY KEY, value "
                       "TEXT);"
                       "INSERT INTO _quorvel_meta VALUES ('schemaVersion', '1.0.0')")
                   .arg(Container::kApplicationId)
            << int(StoreError::Kind::NotAStore);
        // The update has no WHERE and so overwrites every value in the metadata table. The row
        // depends on 9.0.0 being above the version of testSchema().
        QTest::newRow("newer version") << QByteArray() << "UPDATE _quorvel_meta SET value = '9.0.0'"
                                       << int(StoreError::Kind::NewerVersion);
    }
    void refusesFilesThatAreNotStores()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, sql);
        QFETCH(int, kind);
        const QString path = m_dir->filePath("Quorvel.store");
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed, and its content flushed, when this block ends, before the bytes
            // are read for comparison.
            file.write(content);
        } else if (sql.startsWith("UPDATE")) {
            // The container is released in the same statement, so the UPDATE that follows works on
            // a closed store.
            Container::open({path}, testSchema()).reset();
            QVERIFY(execSql(path, sql));
        } else {
            QVERIFY(execSql(path, sql));
        }
        // Read after the setup and before the open, so that a difference later on can only come
        // from the refused open.
        const QByteArray before = fileBytes(path);
        try {
            Container::open({path}, testSchema());
            QFAIL("the open should have thrown");
        } catch (const StoreError& error) {
            QCOMPARE(int(error.kind()), kind);
            QCOMPARE(error.path(), path);
            QVERIFY(error.description().startsWith(StoreError::kindName(error.kind())));
        }
        // A refusal has to release the file as well as spare it: the exception leaves no container
        // that the caller could close.
        QVERIFY(!processHoldsOpen(path));
        QCOMPARE(fileBytes(path), before);
    }

    void currentStoreRunsNoStage()
    {
        const QString path = m_dir->filePath("Quorvel.store");
        // The file is created directly at version 3, so it is current although the plan below
        // offers two stages.
        Container::open({path}, version3()).reset();
        int ran = 0;
        // Both stages count into the same variable, so a run of either one would show.
        MigrationPlan plan{{version1(), version2(), version3()},
                           {MigrationStage::custom({1, 0, 0}, {2, 0, 0}, {}, [&](Context&) { ++ran; }),
                            MigrationStage::custom({2, 0, 0}, {3, 0, 0}, {}, [&](Context&) { ++ran; })}};
        Container::open({path}, version3(), plan).reset();
        QCOMPARE(ran, 0);
    }

    void migratesThroughThreeVersions()
    {
        const QString path = m_dir->filePath("Quorvel.store");
        const QUuid shared = QUuid::createUuid();
        // Leaves a closed file with the notes "first" and "second", and the labels "a" and "b" on
        // the first.
        writeVersion1(path, shared);

        QStringList steps;
        // The first stage is lightweight and runs no code of its own, so the whole way from 1 to 3
        // adds a single entry to steps.
        auto plan = migrationPlan([&](Context& context) {
            steps << "2->3";
            // The step already sees the newer schema, which is what lets it name pinnedNote.
            QCOMPARE(context.schema().version, (Version{3, 0, 0}));
            for (Record* label : context.fetch("Label")) {
                if (!label->toOne("pinnedNote"))
                    label->setToOne("pinnedNote", label->toOne("note"));
            }
            // The step saves its own changes; the checks below find them through pinnedLabels, the
            // inverse list.
            context.save();
        });
        auto container = Container::open({path}, version3(), plan);
        QCOMPARE(steps, QStringList{"2->3"});

        Context& context = container->mainContext();
        // Sorting by title fixes the positions: "first" is notes[0] and "second" is notes[1].
        const auto notes = context.fetch("Note", FetchDescriptor().sortedBy("title"));
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes[0]->value("title").toString(), QStringLiteral("first"));
        QCOMPARE(notes[0]->value("mood"), QVariant(qint64(3)));             // added, with its default
        QCOMPARE(notes[0]->value("createdAt").toDateTime(), distantPast()); // added, zero value
        QVERIFY(!notes[0]->value("ref").toUuid().isNull());                 // added UUID: one per record
        QVERIFY(notes[0]->value("ref") != notes[1]->value("ref"));
        QCOMPARE(notes[0]->toMany("labelsStore").size(), 2);  // stored name carried over
        QCOMPARE(notes[0]->toMany("pinnedLabels").size(), 2); // filled by the step
        QCOMPARE(notes[0]->toMany("labelsStore")[0]->value("name").toString(), QStringLiteral("a"));

        // The unique attribute is gone: a second record with the same id is accepted.
        Record* duplicate = context.create("Note");
        duplicate->setValue("id", shared);
        context.save();
        QCOMPARE(context.fetch("Note", FetchDescriptor().where("id", shared)).size(), 2);
        // The container must be gone before the same file is opened again.
        container.reset();

        // Now current: reopening runs nothing.
        Container::open({path}, version3(), plan).reset();
        // The plan still holds the step that appends to steps, so a second run would make the size
        // 2.
        QCOMPARE(steps.size(), 1);
    }

    // A plain index on two columns goes before a migration drops one of them, and the newer version's
    // indexes are made once it is migrated.
    void migrationDropsColumnsUnderTwoColumnIndexes()
    {
        const QString path = m_dir->filePath("Quorvel.store");
        writeVersion1(path, QUuid::createUuid());
        // Differs from version1() only in its indexes, both of which use body, the column that
        // version 2 drops.
        SchemaVersion indexed1 = version1();
        indexed1.indexes = {{"Note", "title", "body"}, {"Note", "body"}};
        Container::open({path}, indexed1).reset();
        SchemaVersion indexed3 = version3();
        indexed3.indexes = {{"Note", "title", "createdAt"}};
        MigrationPlan plan = migrationPlan([](Context&) {});
        // The first and last schemas are swapped for the indexed ones. The stages refer to
        // versions by number, so they still fit.
        plan.schemas = {indexed1, version2(), indexed3};

        auto container = Container::open({path}, indexed3, plan);
        const auto notes = container->mainContext().fetch("Note", FetchDescriptor().sortedBy("title"));
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes[0]->value("title").toString(), QStringLiteral("first"));
        container.reset();
        // The names are read over a plain SQLite connection, after the container has closed the
        // file.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // In LIKE an underscore matches any single character, so it is escaped to find only names
        // that really start with _index.
        sqlite3_prepare_v2(
            db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '\\_index%' ESCAPE '\\'",
            -1, &st, nullptr);
        QStringList names;
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        // One name is left: both indexes on body are gone, and the name of the new one is built
        // from its entity and its two columns.
        QCOMPARE(names, QStringList{"_index_Note_title_createdAt"});
    }

    void failedMigrationLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("after-step throws after saving") << "step";
        QTest::newRow("schema change fails") << "alter";
        QTest::newRow("after-step save fails") << "save";
    }
    void failedMigrationLeavesTheFileAsItWas()
    {
        QFETCH(QString, failure);
        const QString path = m_dir->filePath("Quorvel.store");
        writeVersion1(path, QUuid::createUuid());
        // Without a -wal file the main file holds everything written so far, so its bytes alone
        // describe the store.
        QVERIFY(!QFile::exists(path + "-wal"));
        const QByteArray before = fileBytes(path);

        // Work recorded outside the store waits for the open's commit, and a failed open drops it.
        int committed = 0;
        // How far this gets depends on the row. With "alter" it is not reached, since ref is added
        // on the way from 1 to 2. With "save" it ends at context.save(). With "step" it saves and
        // registers the callback before it throws, so that row shows that a registered callback is
        // dropped.
        auto plan = migrationPlan([&](Context& context) {
            for (Record* label : context.fetch("Label"))
                label->setToOne("pinnedNote", label->toOne("note"));
            context.save();
            context.afterCommit([&] { ++committed; });
            if (failure == "step")
                throw std::runtime_error("step failed");
        });
        // Held by pointer so that the fault outlives the if that makes it and can be lifted before
        // the second open.
        std::unique_ptr<ScopedStatementFault> fault;
        if (failure == "alter")
            fault = std::make_unique<ScopedStatementFault>("^ALTER TABLE \"Note\" ADD COLUMN \"ref\"");
        if (failure == "save")
            fault = std::make_unique<ScopedStatementFault>("^UPDATE \"Label\"", 13);
        try {
            Container::open({path}, version3(), plan);
            QFAIL("the open should have thrown");
        } catch (const StoreError& error) {
            QVERIFY(failure != "step");
            // A failing schema statement is reported as a migration error, while a failing save
            // inside the step keeps its own kind.
            QCOMPARE(error.kind(), failure == "alter" ? StoreError::Kind::Migration : StoreError::Kind::Save);
        } catch (const std::runtime_error& error) {
            QCOMPARE(failure, QStringLiteral("step")); // the step's own error, unchanged
            QCOMPARE(QByteArray(error.what()), QByteArray("step failed"));
        }
        fault.reset();
        QVERIFY(!processHoldsOpen(path));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(committed, 0);

        // The untouched file still migrates once the fault is gone.
        auto container = Container::open({path}, version3(), migrationPlan([&](Context& context) {
                                             // This step saves nothing, yet its callback has to
                                             // run when the open commits. The count is still 0
                                             // here, so a callback kept from the failed open would
                                             // raise it above 1.
                                             context.afterCommit([&] { ++committed; });
                                         }));
        QCOMPARE(container->mainContext().fetch("Label").size(), 2);
        QCOMPARE(committed, 1);
    }

    // A file whose version marker does not match its tables is refused before any stage changes it.
    void mislabelledStoreIsRefusedBeforeAnyStage()
    {
        const QString path = m_dir->filePath("Quorvel.store");
        writeVersion1(path, QUuid::createUuid());
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            // The marker now says 2.0.0 while the tables are those of version 1. Going by the
            // marker alone would start with the stage from 2 to 3 and its step.
            QCOMPARE(
                sqlite3_exec(db, "UPDATE \"_quorvel_meta\" SET value = '2.0.0'", nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(db);
        }
        // Taken after the marker was changed, as this is the state that the refusal must keep.
        const QByteArray before = fileBytes(path);
        int stepRan = 0;
        try {
            Container::open({path}, version3(), migrationPlan([&](Context&) { ++stepRan; }));
            QFAIL("a mislabelled store was opened");
        } catch (const StoreError& error) {
            QCOMPARE(error.kind(), StoreError::Kind::NotAStore);
        }
        QCOMPARE(stepRan, 0);
        QCOMPARE(fileBytes(path), before);
    }

    void missingStageIsRefused()
    {
        const QString path = m_dir->filePath("Quorvel.store");
        writeVersion1(path, QUuid::createUuid());
        // The plan knows all three versions but has no stage from 2 to 3, so the chain from the
        // file's version breaks off halfway.
        MigrationPlan plan{{version1(), version2(), version3()},
                           {MigrationStage::lightweight({1, 0, 0}, {2, 0, 0})}};
        try {
            Container::open({path}, version3(), plan);
            QFAIL("the open should have thrown");
        } catch (const StoreError& error) {
            QCOMPARE(error.kind(), StoreError::Kind::NoMigration);
        }
    }

    void invalidSchemasAreRefused_data()
    {
        // The number selects the case in the switch below, so the rows and the cases have to be
        // changed together.
        QTest::addColumn<int>("which");
        QTest::newRow("inverse missing") << 0;
        QTest::newRow("inverse is not a to-one") << 1;
        QTest::newRow("duplicate property") << 2;
        QTest::newRow("default of another type") << 3;
        QTest::newRow("unknown target") << 4;
        QTest::newRow("duplicate entity") << 5;
        QTest::newRow("two lists pair one to-one") << 6;
        QTest::newRow("entity name starts with a digit") << 7;
        QTest::newRow("property name with a quote") << 8;
        QTest::newRow("property name ends in a line break") << 9;
        QTest::newRow("empty property name") << 10;
    }
    void invalidSchemasAreRefused()
    {
        QFETCH(int, which);
        // The descriptions are copied so that a case can spoil them by position: for Note, 1 is
        // title and 3 is labels; for Label, 0 is note.
        auto note = std::make_shared<EntityDescription>(*version1().entities[0]);
        auto label = std::make_shared<EntityDescription>(*version1().entities[1]);
        switch (which) {
        case 0:
            note->properties[3].inverse = "nope";
            break;
        case 1:
            note->properties[3].inverse = "name";
            break;
        case 2:
            note->properties.append(P::attribute("title", AttributeType::Int));
            break;
        case 3:
            // An integer as the default of a String attribute.
            note->properties[1].defaultValue = 5;
            break;
        case 4:
            label->properties[0].target = "Nobody";
            break;
        case 5:
            label->name = "Note";
            break;
        case 6:
            // The link note is already the inverse of labels, so a second list cannot claim it
            // too.
            note->properties.append(P::toMany("again", "Label", DeleteRule::Nullify, "note"));
            break;
        case 7:
            label->name = "2Label";
            break;
        case 8:
            note->properties[1].name = "ti\"tle";
            break;
        case 9:
            // In many regular expression dialects $ also matches before a final line break, so a
            // name check that ends in $ would accept this one.
            note->properties[1].name = "title\n";
            break;
        case 10:
            note->properties[1].name = "";
            break;
        }
        SchemaVersion schema{{1, 0, 0}, {note, label}};
        // The schema is checked on its own and through an open. The open has to refuse before it
        // creates anything, so no file may exist afterwards.
        QVERIFY_THROWS_EXCEPTION(StoreError, schema.validate());
        const QString path = m_dir->filePath("Quorvel.store");
        QVERIFY_THROWS_EXCEPTION(StoreError, Container::open({path}, schema));
        QVERIFY(!QFile::exists(path));
    }

private:
    // Attaches the caller's step to the stage from 2 to 3; the stage from 1 to 2 stays
    // lightweight.
    static MigrationPlan migrationPlan(MigrationStep after)
    {
        return {{version1(), version2(), version3()},
                {MigrationStage::lightweight({1, 0, 0}, {2, 0, 0}),
                 MigrationStage::custom({2, 0, 0}, {3, 0, 0}, {}, std::move(after))}};
    }

    // The container is local, so the file is closed on return, as the callers' byte comparisons
    // need. A failed check in here ends only this helper, not the test that called it.
    static void writeVersion1(const QString& path, const QUuid& shared)
    {
        auto container = Container::open({path}, version1());
        Context& context = container->mainContext();
        Record* first = context.create("Note");
        first->setValue("id", shared);
        first->setValue("title", QStringLiteral("first"));
        first->setValue("body", QStringLiteral("gone in 2"));
        Record* second = context.create("Note");
        second->setValue("title", QStringLiteral("second"));
        for (const char* name : {"a", "b"}) {
            Record* label = context.create("Label");
            label->setValue("name", QString::fromLatin1(name));
            label->setToOne("note", first);
        }
        context.save();
        // Version 1 enforces its unique attribute.
        Record* clash = context.create("Note");
        clash->setValue("id", shared);
        QVERIFY_THROWS_EXCEPTION(StoreError, context.save());
        // A failed save keeps its changes pending, so the clashing note has to be removed before a
        // save can succeed. The file ends up with two notes.
        context.remove(clash);
        context.save();
    }

    // Destroying the QTemporaryDir deletes the directory with the store in it, so cleanup only has
    // to reset the pointer.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestStoreContainer)
#include "TestStoreContainer.moc"
