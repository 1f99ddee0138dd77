/*
 * Tests the journal seeder against real store files in temporary folders. SeededStore seeds one
 * such file and reopens it, so the checks read what reached the file rather than objects still in
 * memory, and snapshot() turns a store into lines of text that can be compared between stores. The
 * tests cover repeatable output for a seed, counts that match the summary, links and dates that
 * agree with each other, the number of fresh to-dos on the last day, and a failed save. They share
 * the fixed date kToday, so the span they seed does not move with the day they run.
 */
#include "model/JournalRecords.h"
#include "model/LocalDay.h"
#include "model/ProjectColor.h"
#include "platform/store/Container.h"
#include "platform/store/StoreError.h"
#include "platform/store/StoreFaults.h"
#include "tests/support/TestSupport.h"
#include "tools/JournalSeeder.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDate kToday(2024, 6, 12);

// One store file in a folder of its own. Call seed() or open() before context(), which uses the
// container without checking that there is one.
class SeededStore {
public:
    explicit SeededStore(const SeedOptions& options) : m_options(options) {}

    SeedSummary seed()
    {
        SeedSummary summary = JournalSeeder::seed(open(), m_options);
        open(); // read back through a fresh container
        return summary;
    }

    store::Context& open()
    {
        // The old container goes first; assigning over it would open the same file a second time
        // while the first was still open. Contexts and records taken from it must not be used
        // after this.
        m_container.reset();
        const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
        m_container = store::Container::open({m_dir.filePath("Quorvel.store"), false}, schema,
                                             store::MigrationPlan{{schema}, {}});
        return m_container->mainContext();
    }

    store::Context& context() { return m_container->mainContext(); }

private:
    SeedOptions m_options;
    // Declared before m_container and so destroyed after it: the folder outlives the open store.
    QTemporaryDir m_dir;
    std::unique_ptr<store::Container> m_container;
};

// QVariant::toString() gives an empty string for lists of UUIDs and for JSON arrays, which would
// hide differences between them, so these are written out here. Bytes go to hex because decoding
// them as text could turn unlike bytes into the same characters.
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
    return value.toString();
}

// Every stored value of every record, in key order, relationships by the target's key.
QStringList snapshot(store::Context& context)
{
    QStringList lines;
    for (const auto& entity : context.schema().entities) {
        for (store::Record* record : context.fetch(entity->name)) {
            // A line reads key|name=value|link>key, with link>none for an unset link. To-many
            // relationships are passed over, as neither branch below takes them.
            QStringList fields{record->persistentIdentifier().toString()};
            for (const auto& p : entity->properties) {
                if (p.kind == store::PropertyKind::Attribute) {
                    const QVariant value = record->value(p.name);
                    fields.append(p.name + '=' + text(record->value(p.name)));
                } else if (p.kind == store::PropertyKind::ToOne) {
                    store::Record* target = record->toOne(p.name);
                    fields.append(p.name + '>' +
                                  (target ? target->persistentIdentifier().toString() : "none"));
                }
            }
            lines.append(fields.join('|'));
        }
    }
    return lines;
}

} // namespace

class TestJournalSeeder : public QObject {
    Q_OBJECT

private slots:
    // The Qt main at the end of the file does not call enterTestMode(), so it is done here, before
    // the first store is made.
    void initTestCase() { enterTestMode(); }

    void sameSeedSameJournal()
    {
        SeededStore first({42, 45, kToday});
        SeededStore second({42, 45, kToday});
        // Differs in the seed alone, so a seeder that ignored its seed would fail the last check.
        SeededStore other({43, 45, kToday});
        first.seed();
        second.seed();
        other.seed();
        const QStringList a = snapshot(first.context());
        const QStringList b = snapshot(second.context());
        // Keeps two empty or nearly empty journals from passing as equal.
        QVERIFY(a.size() > 500);
        // Must come before the loop, which uses the length of a to index b.
        QCOMPARE(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
            QCOMPARE(a[i], b[i]);
        QVERIFY(snapshot(other.context()) != a);
    }

    // Every class gets records, and the summary counts what the store holds.
    void writesEveryClass_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<quint64>("seed");
        QTest::newRow("two weeks") << 14 << quint64(1);
        QTest::newRow("a year") << 366 << quint64(9);
    }

    void writesEveryClass()
    {
        QFETCH(int, days);
        QFETCH(quint64, seed);
        SeededStore store({seed, days, kToday});
        const SeedSummary summary = store.seed();
        for (const auto& entity : QuorvelSchemaV7::schema().entities) {
            // Counted in the reopened store, so a record counted at insertion but not saved shows
            // up as a difference.
            const int stored = int(store.context().fetch(entity->name).size());
            QVERIFY2(stored > 0, qPrintable(entity->name));
            QCOMPARE(summary.counts.value(entity->name), stored);
        }
    }

    // What the screens rely on when they read the seeded journal.
    void journalIsConsistent()
    {
        SeededStore store({5, 120, kToday});
        store.seed();
        store::Context& context = store.context();
        const QDateTime today = kToday.startOfDay();

        // false sorts the newest first, so the first entry must be the one for today.
        const QList<Entry*> entries = context.fetch<Entry>(store::FetchDescriptor().sortedBy("day", false));
        QCOMPARE(entries.first()->day(), today);
        QSet<QDateTime> entryDays;
        for (Entry* entry : entries) {
            QCOMPARE(entry->day(), startOfLocalDay(entry->day()));
            // 120 days ending today reach back 119 days, as today is one of them.
            QVERIFY(entry->day() >= kToday.addDays(-119).startOfDay());
            QVERIFY(!entryDays.contains(entry->day()));
            entryDays.insert(entry->day());
            QCOMPARE(entry->scoresStore().size(), 8);
            for (const auto dimension : allCases<ScoreDimension>())
                QVERIFY(entry->score(dimension));
            QVERIFY(!entry->sessionsStore().isEmpty());
        }

        int todayOpen = 0, todayDone = 0, later = 0;
        QSet<QUuid> ids;
        for (TodoItem* todo : context.fetch<TodoItem>()) {
            QCOMPARE(todo->day(), startOfLocalDay(todo->day()));
            QVERIFY(fromRaw<TodoSource>(todo->sourceRaw()));
            QVERIFY(!ids.contains(todo->id()));
            ids.insert(todo->id());
            // Today's to-dos are split into open and done, and both kinds must turn up. A past one
            // must be done, carried over at least once, or from yesterday; an open one left on an
            // older day without being carried over fails.
            if (todo->day() == today)
                ++(todo->isDone() ? todayDone : todayOpen);
            else if (todo->day() > today)
                later += todo->isDone() ? 100 : 1;
            else
                QVERIFY2(todo->isDone() || todo->carriedOverCount() > 0 || todo->day() == today.addDays(-1),
                         qPrintable(todo->title()));
        }
        QVERIFY(todayOpen > 0 && todayDone > 0);
        // A done to-do on a later day adds 100 instead of 1, so it breaks the upper bound: six
        // open ones give 6, but five open and one done give 105.
        QVERIFY(later > 0 && later < 100);

        // A closed day lists to-dos that exist.
        for (DayRecord* record : context.fetch<DayRecord>()) {
            QVERIFY(record->day() < today);
            QVERIFY(!record->items().isEmpty());
            for (const DayRecordItem& item : record->items())
                QVERIFY(ids.contains(item.id));
        }

        // The insight's to-do points back at it.
        int linked = 0;
        for (Insight* insight : context.fetch<Insight>()) {
            if (!insight->todoID())
                continue;
            ++linked;
            const QList<TodoItem*> todos =
                context.fetch<TodoItem>(store::FetchDescriptor().where("id", *insight->todoID()));
            QCOMPARE(todos.size(), 1);
            QCOMPARE(todos[0]->insightID(), std::optional<QUuid>(insight->id()));
        }
        QCOMPARE(linked, 1);

        for (Entity* entity : context.fetch<Entity>()) {
            if (entity->kindRaw() == QLatin1String("project"))
                QVERIFY(fromRaw<ProjectColor>(entity->colorKey().value_or(QString())));
        }
        const QList<Session*> waiting =
            context.fetch<Session>(store::FetchDescriptor().where("statusRaw", "awaitingProcessing"));
        QCOMPARE(waiting.size(), 1);
        QVERIFY(!waiting[0]->entry());
    }

    // The last day holds as many fresh to-dos as asked (a usual morning's five when not asked), each
    // with a sort order of its own, beside those carried over, an idea's first step and an insight's habit.
    void freshToDosOnTheLastDay_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("fresh");
        QTest::newRow("not asked") << 0 << 5;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("a full day") << 1500 << 1500;
    }

    void freshToDosOnTheLastDay()
    {
        QFETCH(int, asked);
        QFETCH(int, fresh);
        SeedOptions options{11, 20, kToday};
        options.todayTodos = asked;
        SeededStore store(options);
        store.seed();
        const QDateTime today = kToday.startOfDay();
        int written = 0;
        QSet<double> orders;
        for (TodoItem* todo : store.context().fetch<TodoItem>()) {
            if (todo->day() != today)
                continue;
            // Sort orders must differ among all of today's to-dos, so this comes before the filter
            // for fresh ones.
            QVERIFY(!orders.contains(todo->sortOrder()));
            orders.insert(todo->sortOrder());
            const bool other = todo->sourceRaw() == toRaw(TodoSource::Idea) ||
                               todo->sourceRaw() == toRaw(TodoSource::Insight);
            if (todo->carriedOverCount() == 0 && !other)
                ++written;
        }
        QCOMPARE(written, fresh);
    }

    // A failed save leaves nothing behind: the store holds all of the journal or none of it.
    void failedSaveWritesNothing()
    {
        SeededStore store({3, 30, kToday});
        {
            // Lives in a block of its own so that the store is reopened and read after the fault
            // has ended.
            store::ScopedStatementFault fault(QStringLiteral("INSERT INTO \"TodoItem\""), 10, 20);
            QVERIFY_THROWS_EXCEPTION(store::StoreError, JournalSeeder::seed(store.open(), {3, 30, kToday}));
            // Shows that the fault was really met; without this, a StoreError with another cause
            // could pass for the expected one.
            QVERIFY(fault.hits() > 0);
        }
        store::Context& reopened = store.open();
        for (const auto& entity : QuorvelSchemaV7::schema().entities)
            QVERIFY2(reopened.fetch(entity->name).isEmpty(), qPrintable(entity->name));
    }
};

QTEST_GUILESS_MAIN(TestJournalSeeder)
#include "TestJournalSeeder.moc"
