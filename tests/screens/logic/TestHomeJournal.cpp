/*
 * Checks that the home screen's figures, read straight from the store, match the same figures
 * worked out over the records. The tests fill a store by hand or with JournalSeeder, save, may
 * leave edits pending, then read a HomeJournal and compare. Several note registeredCount before a
 * read and check it after, so a read that turns rows into records is caught; fetches used for
 * comparison must stay outside that window. Days are offsets from the fixed kNow, not the clock,
 * so a run's date changes nothing. The background count of HomeStatisticsWorker is tested apart,
 * by waiting for it.
 */
#include "features/MacAI.h"
#include "model/DayRecord.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "screens/logic/HomeJournal.h"
#include "screens/logic/HomeStatisticsWorker.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/model/history/StatementLog.h"
#include "tests/support/TestSupport.h"
#include "tools/JournalSeeder.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace {

// A Sunday in local time: with weeks that start on Monday, this week began on 7 December.
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 0));

// Keeps the 10:00 of kNow, so two entries with the same offset tie to the millisecond and a sort
// by day must settle them by key.
QDateTime dayAt(int offset)
{
    return kNow.addDays(offset);
}

// Inserts without saving: the caller decides whether the entry is read as a saved row or as a
// pending record.
Entry* addEntry(store::Context& context, int offset)
{
    auto* entry = new Entry;
    entry->setId(QUuid::createUuid());
    entry->setDay(dayAt(offset));
    context.insert(entry);
    return entry;
}

// What a change does to the entries before they are read; none is saved.
enum class Change { None, MoveFirstToTomorrow, DeleteTheNewest };

DayRecordItem item(DayOutcome outcome)
{
    return DayRecordItem{QUuid::createUuid(), QStringLiteral("errand"), {}, {}, {}, outcome};
}

// The done items of a closed day as the record itself reads them.
int doneThroughRecord(const DayRecord& record)
{
    // Held in one local list, because the begin and end given to count_if must come from the same
    // list.
    const QList<DayRecordItem> items = record.items();
    return int(std::count_if(items.begin(), items.end(),
                             [](const DayRecordItem& each) { return each.outcome == DayOutcome::Done; }));
}

// Everything a read gives, one line a field.
QStringList described(const HomeJournal& journal)
{
    // Lists are written in the order the read gave them, so two journals with the same rows in
    // another order come out different.
    QStringList lines;
    for (const QDateTime& day : journal.entryDays)
        lines << QStringLiteral("entry ") + day.toString(Qt::ISODateWithMs);
    lines << QStringLiteral("newest %1").arg(journal.newestEntry.value_or(-1));
    for (const HomeStatistics::ClosedDay& day : journal.closedDays)
        lines << QStringLiteral("closed %1 %2").arg(day.day.toString(Qt::ISODate)).arg(day.done);
    for (const HomeStatistics::TodoFacts& todo : journal.todos)
        lines << QStringLiteral("todo %1 %2 %3")
                     .arg(todo.day.toString(Qt::ISODate))
                     .arg(todo.done)
                     .arg(todo.id.toString());
    for (const ProjectTodo& todo : journal.projectTodos)
        lines << QStringLiteral("project %1 %2 %3").arg(todo.project).arg(todo.done).arg(todo.title);
    // Sorted so that the lines don't hang on the order in which keys() happens to give the
    // projects.
    QList<qint64> projects = journal.projectDone.keys();
    std::sort(projects.begin(), projects.end());
    for (qint64 project : projects)
        lines << QStringLiteral("project %1 done %2").arg(project).arg(journal.projectDone.value(project));
    for (qint64 key : journal.fromToday)
        lines << QStringLiteral("from today %1").arg(key);
    return lines;
}

// Day offsets that stand for an entry dated before year 1, and for one whose day the store lost.
constexpr int kBeforeYearOne = -1000000;
// One less than kBeforeYearOne so the two can't be confused. It is a marker that is compared with,
// not an offset that is turned into a date.
constexpr int kNoDay = -1000001;

// Offsets 0 down to -399 make 400 days in a row; -410 lies beyond a gap of ten days and must not
// lengthen the streak.
QList<int> longStreak()
{
    QList<int> offsets;
    for (int offset = 0; offset > -400; --offset)
        offsets.append(offset);
    offsets.append(-410);
    return offsets;
}

// Two days up to today after three hundred days of years ago: more days than the streak reads.
QList<int> shortStreakAfterYears()
{
    QList<int> offsets{0, -1};
    // Offsets -1000 down to -1299: with the two above, 302 entries for a streak of 2.
    for (int offset = -1000; offset > -1300; --offset)
        offsets.append(offset);
    return offsets;
}

// The figures worked out from the days a read gives are those of every entry's day.
void compareEntryFigures(store::Context& context, const HomeJournal& journal, const QDateTime& now)
{
    QList<QDateTime> every;
    for (const Entry* entry : context.fetch<Entry>())
        every.append(entry->day());
    // To-dos, closed days and sent keys are left empty, as the three figures compared below come
    // from the entry days.
    const CoreStats read = HomeStatistics::coreStats(journal.entryDays, {}, {}, {}, now);
    const CoreStats all = HomeStatistics::coreStats(every, {}, {}, {}, now);
    // A failed QCOMPARE marks the test as failed but returns from this helper alone; the calling
    // test goes on.
    QCOMPARE(read.since, all.since);
    QCOMPARE(read.dayNumber, all.dayNumber);
    QCOMPARE(read.streak, all.streak);
}

// Runs SQL on a store file behind the store's back, as a damaged file or another writer would.
bool execSqlOn(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    // The SQL runs only if the open succeeded. The close below runs either way, since SQLite can
    // hand out a handle even when opening fails, and closing a null one does nothing.
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The home screen's figures worked out over every entry, closed day and to-do, as they were before the
// store counted them.
CoreStats figuresOfEveryRecord(store::Context& context, const QSet<QString>& sent, const QDateTime& now)
{
    // Fetching turns rows into records, so call this before registeredCount is noted, or after the
    // last check of it.
    QList<QDateTime> entryDays;
    for (const Entry* entry : context.fetch<Entry>())
        entryDays.append(entry->day());
    QList<HomeStatistics::TodoFacts> todos;
    for (const TodoItem* todo : context.fetch<TodoItem>())
        todos.append({todo->day(), todo->isDone(), todo->id()});
    QList<HomeStatistics::ClosedDay> closedDays;
    for (const DayRecord* day : context.fetch<DayRecord>())
        closedDays.append({day->day(), doneThroughRecord(*day)});
    return HomeStatistics::coreStats(entryDays, todos, closedDays, sent, now, Qt::Monday);
}

// The same figures as the home screen reads them.
CoreStats figuresAsRead(store::Context& context, const QSet<QString>& sent, const QDateTime& now)
{
    // The first weekday is passed here and to coreStats alike. With two different ones the week
    // read and the week counted would not match.
    const HomeJournal journal = HomeJournal::read(context, now, Qt::Monday);
    CoreStats stats =
        HomeStatistics::coreStats(journal.entryDays, journal.todos, journal.closedDays, {}, now, Qt::Monday);
    // Replaces what coreStats made of the empty sent set above: hand-overs and lifetime are asked
    // of the store, not worked out from the days read.
    stats.withClaude = HomeJournal::withClaude(context, sent);
    stats.lifetime = HomeJournal::lifetime(context);
    return stats;
}

// Puts the figures into one string, so that a failed comparison shows them together. An absent
// lifetime reads "none", which can't pass for a count of 0.
QString describedStats(const CoreStats& stats)
{
    return QStringLiteral("today %1/%2 week %3 lifetime %4 claude %5 streak %6 day %7 since %8")
        .arg(stats.doneToday)
        .arg(stats.totalToday)
        .arg(stats.thisWeek)
        .arg(stats.lifetime ? QString::number(*stats.lifetime) : QStringLiteral("none"))
        .arg(stats.withClaude)
        .arg(stats.streak)
        .arg(stats.dayNumber)
        .arg(stats.since ? stats.since->toString(Qt::ISODate) : QStringLiteral("none"));
}

// A done to-do is completed at kNow whatever its day, so its day and its completion time can lie
// far apart.
TodoItem* addTodo(store::Context& context, const QDateTime& day, bool done)
{
    auto* todo = new TodoItem(QUuid::createUuid(), QStringLiteral("errand"), TodoSource::Typed, day, kNow, 0);
    if (done)
        todo->setCompletedAt(kNow);
    context.insert(todo);
    return todo;
}

// The done items come first: with done 2 and carried 1, items 0 and 1 are done and item 2 is
// carried over. Inserted, not saved.
DayRecord* addClosedDay(store::Context& context, const QDateTime& day, int done, int carried)
{
    auto* record = new DayRecord;
    record->setDay(day);
    QList<DayRecordItem> items;
    for (int i = 0; i < done + carried; ++i)
        items.append(item(i < done ? DayOutcome::Done : DayOutcome::CarriedOver));
    record->setItems(items);
    context.insert(record);
    return record;
}

// What a journal holds when the figures are compared.
enum class Held {
    Empty,
    OneEntry,
    // 45 days from JournalSeeder, ending at kNow, saved and left as they are.
    Seeded,
    // The same journal with removals, edits and additions made after the save and left pending.
    SeededUnsaved,
    // The last to-do, closed day and entry are removed and the removal saved, so the read has rows
    // alone to go by.
    SeededDeletedSaved,
    // Days in year 9999, in year 1 and before it, and a to-do and a closed day whose day is set to
    // NULL in the file.
    FarDays,
    // The seeded journal with a set of sent keys, some of which belong to no to-do.
    HandOvers,
};

// What is done to a journal between two reads.
enum class Edit { Nothing, AddTodo, TickTodo, MoveEntry, RemoveClosedDay, AddEntity, NextDay };

} // namespace

// Lets the enums travel through QTest's data columns, which hold their values as QVariant. The
// macro belongs at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Held)

// The values the home screen reads from the store instead of holding its records: the same the records
// give, pending changes included, stored rows read without being made into records.
class TestHomeJournal : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this once before the first test, so the stores below are opened after
    // enterTestMode.
    void initTestCase() { enterTestMode(); }

    void newestEntryIsTheFirstOfTheSortByDay_data()
    {
        QTest::addColumn<QList<int>>("saved");   // offsets of entries saved, in key order
        QTest::addColumn<QList<int>>("pending"); // offsets of entries inserted after, unsaved
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("newest"); // index into saved then pending; -1 for none

        QTest::newRow("no entries") << QList<int>{} << QList<int>{} << Change::None << -1;
        QTest::newRow("the latest day") << QList<int>{-2, 0, -1} << QList<int>{} << Change::None << 1;
        // Entries 1 and 2 share today's day; entry 1 was inserted first, has the smaller key and
        // wins.
        QTest::newRow("of one day, the smallest key")
            << QList<int>{-1, 0, 0} << QList<int>{} << Change::None << 1;
        QTest::newRow("a pending entry of the same day loses to the saved one")
            << QList<int>{0} << QList<int>{0} << Change::None << 0;
        QTest::newRow("a pending entry of a later day")
            << QList<int>{0} << QList<int>{1} << Change::None << 1;
        // Entry 0 goes from three days ago to tomorrow in its record while its row still holds the
        // old day, so a read that trusted the row would answer 1.
        QTest::newRow("an older entry moved later, unsaved")
            << QList<int>{-3, 0} << QList<int>{} << Change::MoveFirstToTomorrow << 0;
        // DeleteTheNewest removes the entry at index 1, so a row that uses it must have its newest
        // entry there. With today's gone, yesterday's at index 2 is next.
        QTest::newRow("the newest deleted, unsaved")
            << QList<int>{-3, 0, -1} << QList<int>{} << Change::DeleteTheNewest << 2;
    }

    void newestEntryIsTheFirstOfTheSortByDay()
    {
        QFETCH(QList<int>, saved);
        QFETCH(QList<int>, pending);
        QFETCH(Change, change);
        QFETCH(int, newest);
        JournalStoreFixture store;
        store::Context& context = store.context();
        QList<qint64> keys;
        // Keys are collected in insertion order, first the saved and then the pending ones, so
        // that newest can index them.
        for (int offset : saved)
            keys.append(addEntry(context, offset)->persistentIdentifier().key);
        context.save();
        for (int offset : pending)
            keys.append(addEntry(context, offset)->persistentIdentifier().key);
        if (change == Change::MoveFirstToTomorrow)
            context.record<Entry>(keys[0])->setDay(dayAt(1));
        if (change == Change::DeleteTheNewest)
            context.remove(context.record<Entry>(keys[1]));
        // Rows whose records went are read from the store, the changed ones from their records.
        context.trim();

        // Noted after the trim and right before the read: an equal count afterwards shows that the
        // read made no records.
        const int made = context.registeredCount();
        const HomeJournal journal = HomeJournal::read(context, kNow);
        QCOMPARE(context.registeredCount(), made);
        QCOMPARE(journal.newestEntry, newest < 0 ? std::nullopt : std::optional(keys[newest]));

        // A second opinion from the store's own sort by day, newest first. It makes records, so it
        // has to come after the count was checked.
        const QList<Entry*> byDay =
            context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false));
        QCOMPARE(journal.newestEntry,
                 byDay.isEmpty() ? std::nullopt : std::optional(byDay.first()->persistentIdentifier().key));
        compareEntryFigures(context, journal, kNow);
    }

    // The since, day number and streak of the days read are those of every entry's day, over days around
    // today, gaps, days long ago or not real, and pending changes.
    void entryFiguresAreThoseOfEveryEntry_data()
    {
        QTest::addColumn<QList<int>>("saved"); // day offsets; kNoDay for an entry whose day the store lost
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("streak");

        QTest::newRow("empty") << QList<int>{} << Change::None << 0;
        QTest::newRow("one entry today") << QList<int>{0} << Change::None << 1;
        // Today, yesterday and the day before make 3: the second entry at -2 adds nothing, and -5
        // lies beyond a gap.
        QTest::newRow("through today") << QList<int>{-5, 0, -1, -2, -2} << Change::None << 3;
        QTest::newRow("from yesterday") << QList<int>{-3, -1, -2} << Change::None << 3;
        // With no entry today the count starts from yesterday and stops at once, since -2 is
        // empty.
        QTest::newRow("a gap, then long ago") << QList<int>{-1, -40, -41, -3000} << Change::None << 1;
        // Entries at 3 and 1 lie ahead of today and don't count; today and yesterday make 2.
        QTest::newRow("future days") << QList<int>{3, 1, 0, -1} << Change::None << 2;
        QTest::newRow("before year 1 and no day")
            << QList<int>{kBeforeYearOne, kNoDay, -1} << Change::None << 1;
        QTest::newRow("only days that are not real")
            << QList<int>{kBeforeYearOne, kNoDay} << Change::None << 0;
        QTest::newRow("a long streak") << longStreak() << Change::None << 400;
        // The read may give at most 2 + 8 = 10 of these 302 days, so reading the whole table would
        // fail here.
        QTest::newRow("a short streak after years") << shortStreakAfterYears() << Change::None << 2;
        // The days become 1, 0 and -1; tomorrow doesn't count, which leaves 2.
        QTest::newRow("pending: the first moved to tomorrow")
            << QList<int>{-9, 0, -1} << Change::MoveFirstToTomorrow << 2;
        // Index 1 is today's entry. Once it is removed, yesterday starts the streak and the gap at
        // -2 ends it at 1.
        QTest::newRow("pending: today's deleted") << QList<int>{-3, 0, -1} << Change::DeleteTheNewest << 1;
    }

    void entryFiguresAreThoseOfEveryEntry()
    {
        QFETCH(QList<int>, saved);
        QFETCH(Change, change);
        QFETCH(int, streak);
        JournalStoreFixture store;
        QList<qint64> keys;
        // Both markers are inserted as today's entry first. One then gets a day in year -5, while
        // the other keeps today until its row is changed below, as the loss has to happen in the
        // file.
        for (int offset : saved) {
            Entry* entry =
                addEntry(store.context(), offset == kNoDay || offset == kBeforeYearOne ? 0 : offset);
            if (offset == kBeforeYearOne)
                entry->setDay(QDateTime(QDate(-5, 1, 1), QTime(0, 0), Qt::UTC));
            keys.append(entry->persistentIdentifier().key);
        }
        // The UPDATE below needs a row to work on, so the entries must be saved by now.
        store.context().save();
        // Finds the first kNoDay alone, so a data row can hold one lost day at most.
        const qsizetype lost = saved.indexOf(kNoDay);
        if (lost >= 0) {
            // As another writer or a damaged file leaves it.
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(store.path().toUtf8().constData(), &db), SQLITE_OK);
            const QByteArray sql =
                "UPDATE Entry SET day = NULL WHERE _key = " + QByteArray::number(keys[lost]);
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            // Reopened so that the day is read from the changed row and not from a record that
            // still holds the old one.
            store.reopen();
        }
        // Asked for again instead of keeping a reference from before, since the store may have
        // been reopened.
        store::Context& context = store.context();
        if (change == Change::MoveFirstToTomorrow)
            context.record<Entry>(keys[0])->setDay(dayAt(1));
        if (change == Change::DeleteTheNewest)
            context.remove(context.record<Entry>(keys[1]));
        context.trim();
        const HomeJournal journal = HomeJournal::read(context, kNow);
        // Checked against a number written by hand first: the comparison that follows would pass
        // if both sides were wrong in the same way.
        QCOMPARE(HomeStatistics::coreStats(journal.entryDays, {}, {}, {}, kNow).streak, streak);
        compareEntryFigures(context, journal, kNow);
        // Read through the day's index, so a long journal reads the figures' days only.
        QVERIFY(journal.entryDays.size() <= streak + 8);
    }

    // Every figure the home screen shows, read through the store's indexes and counts, is the one
    // worked out over every record.
    void figuresAreThoseOfEveryRecord_data()
    {
        QTest::addColumn<Held>("held");
        QTest::newRow("empty") << Held::Empty;
        QTest::newRow("one entry") << Held::OneEntry;
        QTest::newRow("seeded") << Held::Seeded;
        QTest::newRow("seeded, unsaved edits and deletes") << Held::SeededUnsaved;
        QTest::newRow("seeded, deletes saved") << Held::SeededDeletedSaved;
        QTest::newRow("days far out and lost") << Held::FarDays;
        QTest::newRow("hand-overs, odd keys among them") << Held::HandOvers;
    }

    // Builds and saves the journal, applies the damage, edits or sent keys of its kind, works the
    // figures out over the records, then trims and reads them through the store.
    void figuresAreThoseOfEveryRecord()
    {
        QFETCH(Held, held);
        JournalStoreFixture store;
        store::Context& context = store.context();
        QSet<QString> sent;
        // Three days ago, so there is a first day to count from but no streak.
        if (held == Held::OneEntry)
            addEntry(context, -3);
        if (held == Held::Seeded || held == Held::SeededUnsaved || held == Held::SeededDeletedSaved ||
            held == Held::HandOvers) {
            SeedOptions options;
            options.days = 45;
            // Ties the seeded days to kNow; otherwise today and this week would miss them on
            // another date.
            options.today = kNow.date();
            JournalSeeder::seed(context, options);
        }
        if (held == Held::FarDays) {
            // A closed day and completions this week, on it and beside it; far ahead; long ago.
            addClosedDay(context, dayAt(-1), 2, 1);
            addTodo(context, dayAt(-1), true);
            addTodo(context, dayAt(-2), true);
            addTodo(context, dayAt(0), true);
            addTodo(context, dayAt(0), false);
            addTodo(context, QDateTime(QDate(9999, 12, 31), QTime(0, 0)), true);
            addClosedDay(context, QDateTime(QDate(9999, 12, 31), QTime(0, 0)), 4, 0);
            addTodo(context, dayAt(400), true);
            addTodo(context, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), true);
            addClosedDay(context, dayAt(-9000), 3, 0);
            addEntry(context, kBeforeYearOne);
        }
        context.save();
        // Keys are noted before the reopen because they outlast it, while the record pointers are
        // not used past it. The second reopen makes the reads below start from the changed rows.
        if (held == Held::FarDays) {
            // Days the store lost, as a damaged file leaves them.
            const qint64 todo = context.fetch<TodoItem>().first()->persistentIdentifier().key;
            const qint64 day = context.fetch<DayRecord>().first()->persistentIdentifier().key;
            store.reopen();
            QVERIFY(execSqlOn(store.path(),
                              QStringLiteral("UPDATE TodoItem SET day = NULL WHERE _key = %1").arg(todo)));
            QVERIFY(execSqlOn(store.path(),
                              QStringLiteral("UPDATE DayRecord SET day = NULL WHERE _key = %1").arg(day)));
            store.reopen();
        }
        // Taken afresh because the far-days case has reopened the store; the earlier reference is
        // not used from here on.
        store::Context& read = store.context();
        const QList<TodoItem*> todos = read.fetch<TodoItem>();
        const QList<DayRecord*> closed = read.fetch<DayRecord>();
        if (held == Held::SeededUnsaved || held == Held::SeededDeletedSaved) {
            // More than four to-dos keep the last one, which is removed, apart from the first
            // four, which are edited. In the same way the closed day removed is not the one moved.
            QVERIFY(todos.size() > 4 && closed.size() > 2);
            read.remove(todos.last());
            read.remove(closed.last());
            read.remove(read.fetch<Entry>().last());
            if (held == Held::SeededUnsaved) {
                // Flips each one, so that both directions are covered: open ones become done and
                // done ones open again.
                for (TodoItem* todo : todos.mid(0, 4))
                    todo->setCompletedAt(todo->isDone() ? std::nullopt : std::optional(kNow));
                todos[1]->setDay(dayAt(0));
                closed.first()->setDay(dayAt(-1));
                addTodo(read, dayAt(0), true);
                addClosedDay(read, dayAt(-2), 1, 1);
            } else {
                read.save();
            }
        }
        if (held == Held::HandOvers) {
            // Sends to-dos 0, 3, 6 and so on. Then come a text that is no key, the first to-do's
            // key in lower case and the key of a new id; the test asks that both ways of counting
            // treat these alike.
            for (int i = 0; i < todos.size(); i += 3)
                sent.insert(MacAI::todoKey(todos[i]->id()));
            sent.insert(QStringLiteral("not a key"));
            sent.insert(MacAI::todoKey(todos.first()->id()).toLower());
            sent.insert(MacAI::todoKey(QUuid::createUuid()));
        }
        // Worked out before the trim because it fetches the records. Done later, it would raise
        // the count noted below and leave the read with records where rows are meant.
        const CoreStats every = figuresOfEveryRecord(read, sent, kNow);
        read.trim();
        const int made = read.registeredCount();
        QCOMPARE(describedStats(figuresAsRead(read, sent, kNow)), describedStats(every));
        QCOMPARE(read.registeredCount(), made);
        // Keeps the comparison from passing on zeros alone. An absent lifetime fails as well,
        // since an empty optional is not greater than 0.
        if (held == Held::Seeded || held == Held::HandOvers)
            QVERIFY(every.lifetime > 0 && every.thisWeek > 0);
    }

    // The completions of all time are counted off the main thread for the journal as saved: nothing
    // while it has unsaved changes or until the count comes, never a count of a journal since changed.
    void lifetimeIsCountedAsSaved()
    {
        JournalStoreFixture store;
        store::Context& context = store.context();
        SeedOptions options;
        options.days = 30;
        options.today = kNow.date();
        JournalSeeder::seed(context, options);
        context.save();
        // A context has one worker: asking twice must give the same object, or the spy below could
        // listen to another one than the count comes from.
        HomeStatisticsWorker& worker = HomeStatisticsWorker::of(context);
        QCOMPARE(&HomeStatisticsWorker::of(context), &worker);
        // Set up before the first call to lifetime(), which starts the count, so that the signal
        // can't go by unheard.
        QSignalSpy counted(&worker, &HomeStatisticsWorker::lifetimeCounted);
        const std::optional<int> first = worker.lifetime();
        // Waits only if no value came back at once; wait() looks for a new signal and would time
        // out on one already sent.
        if (!first)
            QVERIFY(counted.wait(10000));
        QCOMPARE(worker.lifetime(), figuresOfEveryRecord(context, {}, kNow).lifetime);

        // A completion, unsaved: nothing, and no count until it is saved.
        addTodo(context, dayAt(-3), true);
        QCOMPARE(worker.lifetime(), std::nullopt);
        // Runs the event loop for a while, so that a count started wrongly would have time to
        // arrive.
        QTest::qWait(100);
        QCOMPARE(worker.lifetime(), std::nullopt);
        context.save();
        // The check is repeated until it holds, and the first call to lifetime() after the save is
        // what asks for the new count.
        QTRY_VERIFY_WITH_TIMEOUT(worker.lifetime().has_value(), 10000);
        QCOMPARE(worker.lifetime(), figuresOfEveryRecord(context, {}, kNow).lifetime);

        // A change while a count is under way drops it; the next count is of the changed journal.
        context.remove(context.fetch<DayRecord>().first());
        // Saved before asking, because with unsaved changes the next call would start no count and
        // there would be none to overtake.
        context.save();
        QCOMPARE(worker.lifetime(), std::nullopt); // started
        addTodo(context, dayAt(-4), true);
        context.save();
        QTRY_VERIFY_WITH_TIMEOUT(worker.lifetime().has_value(), 10000);
        QCOMPARE(worker.lifetime(), figuresOfEveryRecord(context, {}, kNow).lifetime);
    }

    void closedDaysCountDoneItemsAsTheRecordReadsThem_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("carried");
        QTest::addColumn<bool>("unreadable"); // one more item that cannot be read
        QTest::addColumn<int>("expected");

        QTest::newRow("no items") << 0 << 0 << false << 0;
        QTest::newRow("done and carried over") << 2 << 1 << false << 2;
        QTest::newRow("only carried over") << 0 << 3 << false << 0;
        // Two items are done, yet the day counts 0: one item that can't be read takes the whole
        // list with it, and the store's count must do the same.
        QTest::newRow("an unreadable item spoils the day") << 2 << 1 << true << 0;
    }

    void closedDaysCountDoneItemsAsTheRecordReadsThem()
    {
        QFETCH(int, done);
        QFETCH(int, carried);
        QFETCH(bool, unreadable);
        QFETCH(int, expected);
        JournalStoreFixture store;
        store::Context& context = store.context();
        // Built as raw JSON and set by field name, since setItems takes finished DayRecordItem
        // values and could not carry an unreadable one.
        QJsonArray items;
        for (int i = 0; i < done + carried; ++i)
            items.append(item(i < done ? DayOutcome::Done : DayOutcome::CarriedOver).toJson());
        if (unreadable)
            items.append(QJsonObject{{QStringLiteral("outcome"), QStringLiteral("lost")}});
        auto* record = new DayRecord;
        record->setDay(dayAt(-1));
        record->setValue(QStringLiteral("items"), items);
        context.insert(record);
        const qint64 key = record->persistentIdentifier().key;
        QCOMPARE(doneThroughRecord(*record), expected);

        // Pending, from the record; then saved, from the row.
        for (bool saved : {false, true}) {
            // The second round must save and then trim: without the trim the record could still
            // answer and the row would go untested.
            if (saved) {
                context.save();
                context.trim();
            }
            const int made = context.registeredCount();
            const HomeJournal journal = HomeJournal::read(context, kNow);
            QCOMPARE(context.registeredCount(), made);
            // A closed day is listed even when its count is 0, as in the rows without a done item.
            QCOMPARE(journal.closedDays.size(), 1);
            QCOMPARE(journal.closedDays[0].day, dayAt(-1));
            QCOMPARE(journal.closedDays[0].done, expected);
        }
        // Last, because it makes the record again. It is looked up by key, as the first pointer is
        // not used after the trim.
        QCOMPARE(doneThroughRecord(*context.record<DayRecord>(key)), expected);
    }

    void todosAreReadAsTheyStand()
    {
        JournalStoreFixture store;
        store::Context& context = store.context();
        auto* project = new Entity;
        project->setKindRaw(QStringLiteral("project"));
        context.insert(project);
        QList<QUuid> ids;
        QList<QDateTime> days;
        QList<qint64> keys;
        // Indexes 0, 1 and 2 stand for yesterday, today and tomorrow, so a to-do's offset, and the
        // number in its title, is its index less one.
        for (int offset : {-1, 0, 1}) {
            auto* todo = new TodoItem(QUuid::createUuid(), QStringLiteral("errand %1").arg(offset),
                                      TodoSource::Typed, dayAt(offset), kNow, 0);
            if (offset < 0)
                todo->setCompletedAt(kNow);
            context.insert(todo);
            // Yesterday's and tomorrow's belong to the project.
            if (offset != 0)
                todo->setProject(project);
            ids.append(todo->id());
            days.append(todo->day());
            keys.append(todo->persistentIdentifier().key);
        }
        context.save();
        // Noted before the trim, after which the project pointer is not used.
        const qint64 projectKey = project->persistentIdentifier().key;
        context.trim();
        // Reads the journal afresh and checks it against the done state expected of the three
        // to-dos. The count of records is noted on each call, so a fetch between two calls doesn't
        // upset it.
        auto compareDone = [&](const QList<bool>& expected) {
            const int made = context.registeredCount();
            const HomeJournal journal = HomeJournal::read(context, kNow);
            QCOMPARE(context.registeredCount(), made);
            QCOMPARE(journal.todos.size(), ids.size());
            for (int i = 0; i < ids.size(); ++i) {
                QCOMPARE(journal.todos[i].id, ids[i]);
                QCOMPARE(journal.todos[i].day, days[i]);
                QCOMPARE(journal.todos[i].done, expected[i]);
            }
            // Today's and tomorrow's keys, whether done or not.
            QCOMPARE(journal.fromToday, (QList<qint64>{keys[1], keys[2]}));
            // The open ones with their titles (who can do one depends on it); the done ones counted.
            qint64 done = 0;
            // Walks the project's two to-dos, 0 and 2. With {true, false, false} one is done and
            // "errand 1" stays open; with {true, false, true} two are done and the open list is
            // empty.
            QList<int> open;
            for (int i : {0, 2}) {
                if (expected[i])
                    ++done;
                else
                    open.append(i);
            }
            QCOMPARE(journal.projectTodos.size(), open.size());
            for (int o = 0; o < open.size(); ++o) {
                const ProjectTodo& read = journal.projectTodos[o];
                QCOMPARE(read.project, projectKey);
                QCOMPARE(read.id, ids[open[o]]);
                QVERIFY(!read.done);
                QCOMPARE(read.title, QStringLiteral("errand %1").arg(open[o] - 1));
            }
            QCOMPARE(journal.projectDone.value(projectKey), done);
        };

        // From the rows, then with a pending tick from the record.
        compareDone({true, false, false});
        // Relies on a plain fetch giving the to-dos in insertion order: the third is tomorrow's.
        // Left unsaved, so its row still says open.
        context.fetch<TodoItem>()[2]->setCompletedAt(kNow);
        compareDone({true, false, true});
    }

    // The kept journal is the one a read gives after any edit of what it is read from, and is not read
    // again when nothing it shows changed.
    void keptJournalFollowsEdits_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("nothing") << Edit::Nothing << false;
        QTest::newRow("a to-do added") << Edit::AddTodo << true;
        QTest::newRow("a to-do ticked") << Edit::TickTodo << true;
        QTest::newRow("an entry moved") << Edit::MoveEntry << true;
        QTest::newRow("this week's closed day removed") << Edit::RemoveClosedDay << true;
        // Entities are not among what the journal shows, so adding one must not cost a read.
        QTest::newRow("a project added") << Edit::AddEntity << false;
        QTest::newRow("the day turned") << Edit::NextDay << true; // what differs depends on the day
    }

    void keptJournalFollowsEdits()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, readAgain);
        JournalStoreFixture store;
        store::Context& context = store.context();
        SeedOptions options;
        options.days = 30;
        options.today = kNow.date();
        JournalSeeder::seed(context, options);
        // Fetched before the first read, so that the edits below work on records at hand and need
        // no query of their own.
        const QList<TodoItem*> todos = context.fetch<TodoItem>();
        const QList<Entry*> entries = context.fetch<Entry>();
        const QList<DayRecord*> closed = context.fetch<DayRecord>();
        QVERIFY(!todos.isEmpty() && !entries.isEmpty() && !closed.isEmpty());
        // Fills the kept journal. Without this call the next readKept would have to query in any
        // case, and the test for "nothing" would mean little.
        const HomeJournal first = HomeJournal::readKept(context, kNow);
        QCOMPARE(described(first), described(HomeJournal::read(context, kNow)));

        QDateTime now = kNow;
        switch (edit) {
        case Edit::Nothing:
            break;
        case Edit::AddTodo:
            context.insert(
                new TodoItem(QUuid::createUuid(), QStringLiteral("new"), TodoSource::Typed, kNow, kNow, 0));
            break;
        case Edit::TickTodo:
            todos.first()->setCompletedAt(todos.first()->completedAt() ? std::nullopt : std::optional(kNow));
            break;
        case Edit::MoveEntry:
            entries.first()->setDay(dayAt(5));
            break;
        case Edit::RemoveClosedDay:
            // Takes the last closed day fetched as the one of this week; an older one might not be
            // in the journal at all.
            context.remove(closed.last());
            break;
        case Edit::AddEntity:
            context.insert(new Entity);
            break;
        case Edit::NextDay:
            now = kNow.addDays(1);
            break;
        }
        // Noted after the edit, since adding a to-do or an entity registers a record as well.
        const int made = context.registeredCount();
        std::optional<HomeJournal> kept;
        {
            // Lives just for the one readKept, so the queries of the full read used for comparison
            // are not counted.
            StatementLog log;
            kept = HomeJournal::readKept(context, now);
            QCOMPARE(log.count(QStringLiteral("^SELECT")) > 0, readAgain);
        }
        QCOMPARE(described(*kept), described(HomeJournal::read(context, now)));
        // Shows that the edits meant to matter do change the journal, and that the others leave it
        // as it was.
        if (edit != Edit::NextDay)
            QCOMPARE(described(*kept) != described(first), readAgain);
        QCOMPARE(context.registeredCount(), made);
    }
};

// The .moc file is included because the Q_OBJECT class is defined in this source file, and it has
// to come after the class.
QTEST_MAIN(TestHomeJournal)
#include "TestHomeJournal.moc"
