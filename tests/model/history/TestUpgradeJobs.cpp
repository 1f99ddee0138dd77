/*
 * Checks the two jobs that UpgradeJobs::run does on a version-3 store: filling in the originals of
 * ideas, and giving colours to projects and to the items of day records. assignColours and
 * recolourItems are called directly with tables of rows, while the other tests go through stores.
 * openThroughTheJobs hangs the jobs between two migration steps, and the tests then read the file
 * or a log of SQL statements to see what was done. The flags object is shared, so init() clears
 * both flags before each row.
 */
#include "model/history/UpgradeJobs.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/store/StoreError.h"
#include "tests/model/history/FrozenStore.h"
#include "tests/model/history/HistoryStoreFiles.h"
#include "tests/model/history/StatementLog.h"
#include "tests/support/TestSupport.h"
#include "tools/HistoricJournal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using Candidate = UpgradeJobs::ColourCandidate;
Q_DECLARE_METATYPE(QList<UpgradeJobs::ColourCandidate>)

namespace {

const QDateTime kStart = QDateTime(QDate(2023, 1, 1), QTime(9, 0), Qt::UTC);

// The id is a version-5 UUID of name and day, so it is the same in each run. Two candidates of one
// list must differ in name or day, because the result map is keyed by id and would merge them.
Candidate project(const QString& name, int day, bool active = true, bool personal = false)
{
    return {QUuid::createUuidV5(QUuid(), name + QString::number(day)), name, personal, active,
            kStart.addDays(day)};
}

QJsonArray json(const char* text)
{
    return QJsonDocument::fromJson(text).array();
}

const QUuid kGarden = QUuid::fromString(QStringLiteral("a0000000-0000-4000-8000-00000000000a"));

const QString kIdeaFetch = QStringLiteral("^SELECT \"_key\", .* FROM \"Idea\"");
const QString kProjectFetch = QStringLiteral("^SELECT \"_key\", .* FROM \"Entity\"");
const QString kIdeaSave = QStringLiteral("^UPDATE \"Idea\"");
const QString kProjectSave = QStringLiteral("^UPDATE \"Entity\"");

// Opens a version-2 store at `path` under version 4, with the jobs run after the step to version 3.
std::unique_ptr<store::Container> openThroughTheJobs(const QString& path, UserDefaults& flags)
{
    // The custom stage leaves its third argument empty and passes the jobs as the fourth, so run()
    // sees records in their version-3 shape. The callback holds flags by reference, so that object
    // must outlive the open.
    const store::MigrationPlan plan{
        {QuorvelSchemaV2::schema(), QuorvelSchemaV3::schema(), QuorvelSchemaV4::schema()},
        {store::MigrationStage::custom({2, 0, 0}, {3, 0, 0}, {},
                                       [&flags](store::Context& v3) { UpgradeJobs::run(v3, flags); }),
         store::MigrationStage::lightweight({3, 0, 0}, {4, 0, 0})}};
    return store::Container::open({path, false}, QuorvelSchemaV4::schema(), plan);
}

QString templateStore()
{
    // These statics make the first call write the store and later calls just return its path.
    // Callers must work on a copy, or later rows would start from an upgraded template.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("v2.store");
        HistoricJournal::write(p, QuorvelSchemaV2::schema(), {7, 30, QDate(2024, 6, 12)});
        return p;
    }();
    return path;
}

} // namespace

class TestUpgradeJobs : public QObject {
    Q_OBJECT

    UserDefaults* m_flags = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;

    QString copyOfTemplate()
    {
        const QString path = m_dir->filePath("Quorvel.store");
        // QFile::copy refuses to overwrite, so a file already there has to go first. A failed copy
        // ends the program, since QVERIFY returns without a value and cannot stand in a function
        // that returns a path.
        QFile::remove(path);
        if (!QFile::copy(templateStore(), path))
            qFatal("cannot copy the version-2 store");
        return path;
    }

private slots:
    void initTestCase()
    {
        enterTestMode();
        m_flags = new UserDefaults(QStringLiteral("upgrade-jobs-test"), this);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // A flag left set by an earlier row would make run() skip that job, and the row would test
        // nothing.
        m_flags->remove(UpgradeJobs::kIdeaOriginalsFlag);
        m_flags->remove(UpgradeJobs::kProjectColoursFlag);
    }

    void assignment_data()
    {
        QTest::addColumn<QList<Candidate>>("candidates");
        QTest::addColumn<QStringList>("colours"); // of each candidate, in the given order

        QList<Candidate> eleven;
        // Added newest first, so that list order and age disagree. Project 1, last in the list, is
        // the oldest and takes blue, Project 2 yellow, and so on up to Project 10 with white;
        // Project 11 then starts again at blue.
        for (int i = 11; i >= 1; --i)
            eleven.append(project(QStringLiteral("Project %1").arg(i), i));
        QTest::newRow("eleven active: the ten oldest in case order, then blue again")
            << eleven << QStringList{"blue",   "white", "lime",   "brown",  "teal", "pink",
                                     "orange", "green", "purple", "yellow", "blue"};
        QTest::newRow("two personal and one other")
            << QList<Candidate>{project("Me", 1, true, true), project("Also me", 2, true, true),
                                project("Shed", 3)}
            << QStringList{"white", "white", "blue"};
        // Work gets blue from the table even while inactive. If that reserved the colour, Shed
        // would get yellow, the next one.
        QTest::newRow("an inactive fixed name does not reserve its colour")
            << QList<Candidate>{project("Work", 1, false), project("Shed", 2)} << QStringList{"blue", "blue"};
        // Old has the earliest date but waits: Shed takes blue, Boat yellow, and Old is left with
        // purple, the third colour.
        QTest::newRow("inactive projects without a fixed colour come after the active ones")
            << QList<Candidate>{project("Old", 1, false), project("Shed", 2), project("Boat", 3)}
            << QStringList{"purple", "blue", "yellow"};
        QTest::newRow("a name matches the table trimmed and in any case")
            << QList<Candidate>{project("  Garden \n", 1), project("Shed", 2)} << QStringList{"lime", "blue"};
        // Both projects have the same day, so the date cannot order them. This row and the next
        // swap them, and blue goes to the first in the list both times, which rules out a tie
        // broken by name or id.
        QTest::newRow("equal keys keep fetch order")
            << QList<Candidate>{project("Shed", 1), project("Boat", 1)} << QStringList{"blue", "yellow"};
        QTest::newRow("equal keys keep fetch order, reversed")
            << QList<Candidate>{project("Boat", 1), project("Shed", 1)} << QStringList{"blue", "yellow"};
    }

    void assignment()
    {
        QFETCH(QList<Candidate>, candidates);
        QFETCH(QStringList, colours);
        const QHash<QUuid, ProjectColor> map = UpgradeJobs::assignColours(candidates);
        // value() gives a default colour for an id that is not in the map, so the size is compared
        // first to catch a missing project.
        QCOMPARE(map.size(), candidates.size());
        QStringList actual;
        for (const Candidate& c : candidates)
            actual.append(toRaw(map.value(c.id)));
        QCOMPARE(actual, colours);
    }

    void fixedNamesAreUnique()
    {
        QSet<QString> names;
        for (const auto& [name, colour] : UpgradeJobs::fixedProjectColours()) {
            QCOMPARE(name, name.trimmed().toLower());
            names.insert(name);
        }
        // The set merges repeats: nine entries with two alike would count as eight.
        QCOMPARE(names.size(), 9);
    }

    void recolour_data()
    {
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<QJsonArray>("expected");
        const QString garden = kGarden.toString(QUuid::WithoutBraces);
        // Builds an array of one item, where the extra fields must bring their own leading comma.
        // The bytes from qPrintable last until the end of the full expression, by which time
        // json() has parsed them.
        const auto item = [](const QString& fields) {
            return json(qPrintable(QStringLiteral("[{\"carriedOverCount\":0,\"id\":\"%1\","
                                                  "\"outcome\":\"done\",\"title\":\"Water\"%2}]")
                                       .arg(QUuid().toString(QUuid::WithoutBraces), fields)));
        };
        QTest::newRow("the project's colour wins over a stored one")
            << item(QStringLiteral(",\"colorKey\":\"blue\",\"projectID\":\"%1\"").arg(garden))
            << item(QStringLiteral(",\"colorKey\":\"lime\",\"projectID\":\"%1\"").arg(garden));
        QTest::newRow("an older name")
            << item(",\"colorKey\":\"violet\"") << item(",\"colorKey\":\"purple\"");
        QTest::newRow("names are exact") << item(",\"colorKey\":\"Blue\"") << item(",\"colorKey\":\"white\"");
        QTest::newRow("no colour") << item("") << item(",\"colorKey\":\"white\"");
        // The map in recolour() holds Garden alone. With no project colour to take, the item is
        // judged by its own stored name, and teal is a known one, so it stays.
        QTest::newRow("a project that is gone")
            << item(",\"colorKey\":\"teal\",\"projectID\":\"b0000000-0000-4000-8000-000000000001\"")
            << item(",\"colorKey\":\"teal\",\"projectID\":\"b0000000-0000-4000-8000-000000000001\"");
        QTest::newRow("a project id that is not one")
            << item(",\"colorKey\":\"pink\",\"projectID\":\"garden\"")
            << item(",\"colorKey\":\"pink\",\"projectID\":\"garden\"");
        QTest::newRow("keys of an older build stay")
            << item(",\"colorKey\":\"sky\",\"note\":{\"a\":[1,2.5]}")
            << item(",\"colorKey\":\"white\",\"note\":{\"a\":[1,2.5]}");
        QTest::newRow("no items") << QJsonArray() << QJsonArray();
    }

    void recolour()
    {
        QFETCH(QJsonArray, items);
        QFETCH(QJsonArray, expected);
        QCOMPARE(UpgradeJobs::recolourItems(items, {{kGarden, ProjectColor::Lime}}), expected);
    }

    // Day records are written back as stored text: what this build cannot read stays as it was, and
    // the rest keep every key they had.
    void dayRecordsInTheFile()
    {
        const QString path = m_dir->filePath("Quorvel.store");
        {
            FrozenStore v2(QuorvelSchemaV2::schema());
            store::Context& context = v2.open();
            store::Record* garden = context.create("Entity");
            garden->setValue("id", kGarden);
            garden->setValue("name", QStringLiteral("Garden"));
            garden->setValue("kindRaw", QStringLiteral("project"));
            for (int i = 0; i < 4; ++i) {
                store::Record* day = context.create("DayRecord");
                day->setValue("day", kStart.addDays(i));
                day->setValue("items", QJsonArray());
            }
            context.save();
            // Closed before the copy, which takes a single file: an open SQLite database can keep
            // committed pages in a separate log.
            v2.close();
            QFile::copy(v2.path(), path);
        }
        {
            // A QJsonArray cannot hold text that is not JSON, so these values go in by plain SQL.
            // Row 1 gets a real item, row 2 broken text and row 3 valid JSON whose entries are not
            // objects; row 4 keeps its empty array.
            SqliteFile file(path, true);
            const QByteArray items =
                "[{\"carriedOverCount\":1,\"colorKey\":\"blue\",\"id\":\"70000000-0000-4000-8000-"
                "000000000001\","
                "\"kept\":{\"a\":[1,2.5],\"b\":\"x\"},\"outcome\":\"carriedOver\",\"projectID\":\"" +
                kGarden.toByteArray(QUuid::WithoutBraces) + "\",\"title\":\"Sow beans\"}]";
            QCOMPARE(file.exec("UPDATE \"DayRecord\" SET items = '" + items +
                               "' WHERE \"_key\" = 1;"
                               "UPDATE \"DayRecord\" SET items = 'not json' WHERE \"_key\" = 2;"
                               "UPDATE \"DayRecord\" SET items = '[1,2]' WHERE \"_key\" = 3;"),
                     QString());
        }
        openThroughTheJobs(path, *m_flags).reset();
        const QStringList items = SqliteFile(path).column("DayRecord", "items");
        QCOMPARE(items.size(), 4);
        // Only colorKey changes, from blue to lime, because projectID leads to the project named
        // Garden, whose fixed colour is lime. The nested object under "kept" has no part in
        // colouring and must survive whole.
        QCOMPARE(items[0], QStringLiteral("[{\"carriedOverCount\":1,\"colorKey\":\"lime\","
                                          "\"id\":\"70000000-0000-4000-8000-000000000001\","
                                          "\"kept\":{\"a\":[1,2.5],\"b\":\"x\"},\"outcome\":\"carriedOver\","
                                          "\"projectID\":\"%1\",\"title\":\"Sow beans\"}]")
                               .arg(kGarden.toString(QUuid::WithoutBraces)));
        QCOMPARE(items[1], QStringLiteral("not json"));
        QCOMPARE(items[2], QStringLiteral("[1,2]"));
        QCOMPARE(items[3], QStringLiteral("[]"));
        QCOMPARE(SqliteFile(path).column("Entity", "colorKey"), QStringList{"lime"});
    }

    void ideaOriginals_data()
    {
        // A null QVariant means that the column has no value, which differs from an empty string.
        // The text alone decides: null has all three originals copied from the idea, while ""
        // counts as an original and leaves a null date and source null.
        QTest::addColumn<QVariant>("originalText");
        QTest::addColumn<QVariant>("originalCreatedAt");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QVariantList>("expected"); // text, date, source
        const QDateTime created = kStart.addDays(3);
        const QDateTime earlier = kStart.addDays(-10);
        QTest::newRow("absent: copied")
            << QVariant() << QVariant() << "Plant beans" << QVariantList{"Plant beans", created, "voice"};
        QTest::newRow("absent, empty body: copied")
            << QVariant() << QVariant() << "" << QVariantList{"", created, "voice"};
        QTest::newRow("empty text is an original")
            << QVariant("") << QVariant() << "Plant beans" << QVariantList{"", QVariant(), QVariant()};
        QTest::newRow("partial originals stay") << QVariant("First") << QVariant(earlier) << "Plant beans"
                                                << QVariantList{"First", earlier, QVariant()};
    }

    void ideaOriginals()
    {
        QFETCH(QVariant, originalText);
        QFETCH(QVariant, originalCreatedAt);
        QFETCH(QString, body);
        QFETCH(QVariantList, expected);
        FrozenStore v3(QuorvelSchemaV3::schema());
        store::Context& context = v3.open();
        store::Record* idea = context.create("Idea");
        idea->setValue("body", body);
        idea->setValue("createdAt", kStart.addDays(3));
        idea->setValue("captureRaw", QStringLiteral("voice"));
        idea->setValue("originalText", originalText);
        idea->setValue("originalCreatedAt", originalCreatedAt);
        context.save();
        UpgradeJobs::run(context, *m_flags);
        store::Record* stored = v3.open().fetch("Idea").value(0);
        QCOMPARE(stored->value("originalText"), expected[0]);
        QCOMPARE(stored->value("originalCreatedAt"), expected[1]);
        QCOMPARE(stored->value("originalSource"), expected[2]);
        // Outside a migration the flags follow the job's own save.
        QVERIFY(m_flags->boolean(UpgradeJobs::kIdeaOriginalsFlag));
        // This test creates no project, yet the flag is set: a job that finds nothing to change
        // still counts as done.
        QVERIFY(m_flags->boolean(UpgradeJobs::kProjectColoursFlag));
    }

    // The flags record work that committed: they are written after the whole open, and an open that
    // fails anywhere leaves both jobs to run again.
    void flags_data()
    {
        QTest::addColumn<bool>("ideasDone");
        QTest::addColumn<bool>("coloursDone");
        QTest::addColumn<QString>("fault");
        QTest::newRow("neither set") << false << false << QString();
        QTest::newRow("originals set") << true << false << QString();
        QTest::newRow("colours set") << false << true << QString();
        QTest::newRow("both set") << true << true << QString();
        QTest::newRow("originals fail to save") << false << false << kIdeaSave;
        QTest::newRow("colours fail to save") << false << false << kProjectSave;
        // The plan adds this column in the step to version 4, after both jobs have run on version
        // 3. The row therefore tells jobs that merely ran from work that was committed, and
        // neither flag may be set.
        QTest::newRow("the next stage fails")
            << false << false << QStringLiteral("^ALTER TABLE \"Session\" ADD COLUMN \"gratitudeStatusRaw\"");
    }

    void flags()
    {
        QFETCH(bool, ideasDone);
        QFETCH(bool, coloursDone);
        QFETCH(QString, fault);
        const QString path = copyOfTemplate();
        if (ideasDone)
            m_flags->setValue(UpgradeJobs::kIdeaOriginalsFlag, true);
        if (coloursDone)
            m_flags->setValue(UpgradeJobs::kProjectColoursFlag, true);

        if (!fault.isEmpty()) {
            const QList<QByteArray> before = storeFiles(path);
            {
                StatementLog log(fault);
                QVERIFY_THROWS_EXCEPTION(store::StoreError, openThroughTheJobs(path, *m_flags));
                // Shows that the open got as far as the chosen statement and did not throw for
                // some earlier reason.
                QVERIFY(log.count(fault) > 0);
                // Flags are not even written in between: the hooks never run.
                QVERIFY(!m_flags->contains(UpgradeJobs::kIdeaOriginalsFlag));
                QVERIFY(!m_flags->contains(UpgradeJobs::kProjectColoursFlag));
            }
            // The failed open must leave the files byte for byte as they were, so that the open
            // below starts again from the same version-2 store.
            QCOMPARE(storeFiles(path), before);
        }

        StatementLog log;
        openThroughTheJobs(path, *m_flags).reset();
        // With the originals flag alone set, the log must hold no fetch and no save for Idea, but
        // both for Entity. Counting fetches as well means that a skipped job may not even read its
        // table. After a fault, both jobs must run in full.
        QCOMPARE(log.count(kIdeaFetch) > 0, !ideasDone);
        QCOMPARE(log.count(kIdeaSave) > 0, !ideasDone);
        QCOMPARE(log.count(kProjectFetch) > 0, !coloursDone);
        QCOMPARE(log.count(kProjectSave) > 0, !coloursDone);
        QVERIFY(m_flags->boolean(UpgradeJobs::kIdeaOriginalsFlag));
        QVERIFY(m_flags->boolean(UpgradeJobs::kProjectColoursFlag));
    }
};

QTEST_GUILESS_MAIN(TestUpgradeJobs)
#include "TestUpgradeJobs.moc"
