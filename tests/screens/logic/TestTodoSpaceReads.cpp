#include "model/Entry.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "screens/logic/TodoSpace.h"
#include "screens/logic/TodoSpaceReads.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/JournalSeeder.h"

#include <QTest>
#include <algorithm>
#include <sqlite3.h>

namespace {

// What is done to the journal after it is saved, before the reads.
enum class Change {
    None,
    NoDays,         // one to-do of today and one of later lost their day, and an entry its day (stored)
    Inserted,       // unsaved: to-dos for today, later days and the week's completions
    Completed,      // unsaved: later to-dos completed, today's done ones opened again
    Deleted,        // unsaved: a to-do of today, the first upcoming one and the newest entry deleted
    Moved,          // unsaved: today's first to-do moved to tomorrow, an upcoming one to today
    EqualOrders,    // unsaved: every upcoming to-do given one sortOrder, so the store's order decides
    WeekBoundaries, // unsaved: completions just inside and just outside the seven days
};

QDateTime today()
{
    return startOfLocalDay(QDateTime::currentDateTime());
}

QDateTime dayFromToday(int offset)
{
    return today().toLocalTime().date().addDays(offset).startOfDay();
}

TodoItem* addTodo(store::Context& context, int dayOffset, double sortOrder)
{
    const QDateTime day = dayFromToday(dayOffset);
    auto* todo = new TodoItem(QUuid::createUuid(), QStringLiteral("added %1").arg(sortOrder),
                              TodoSource::Typed, day, day, sortOrder);
    context.insert(todo);
    return todo;
}

// The old way: every to-do in sortOrder, every entry newest day first.
QList<TodoItem*> everyTodo(store::Context& context)
{
    return context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder")));
}

QList<TodoItem*> upcomingOf(store::Context& context)
{
    return TodoSpace::upcomingList(everyTodo(context), today());
}

void loseDays(const QString& path, store::Context& context)
{
    const QList<TodoItem*> todos = everyTodo(context);
    qint64 todayKey = 0;
    for (TodoItem* todo : todos) {
        if (todo->day() == today().toUTC())
            todayKey = todo->persistentIdentifier().key;
    }
    const QList<TodoItem*> later = upcomingOf(context);
    const QList<Entry*> entries =
        context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false));
    QVERIFY(todayKey > 0 && !later.isEmpty() && !entries.isEmpty());
    // As another writer or a damaged file leaves it.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql = "UPDATE TodoItem SET day = NULL WHERE _key IN (" + QByteArray::number(todayKey) +
                           ", " + QByteArray::number(later.first()->persistentIdentifier().key) +
                           "); UPDATE Entry SET day = NULL WHERE _key = " +
                           QByteArray::number(entries.first()->persistentIdentifier().key) + ";";
    QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

void change(JournalStoreFixture& store, Change change)
{
    store::Context& context = store.context();
    const QList<TodoItem*> todos = everyTodo(context);
    const QList<TodoItem*> todayTodos = TodoSpace::todayList(todos, today(), std::nullopt, {});
    const QList<TodoItem*> later = upcomingOf(context);
    const QDateTime now = QDateTime::currentDateTime();
    switch (change) {
    case Change::None:
        break;
    case Change::NoDays:
        loseDays(store.path(), context);
        store.reopen();
        break;
    case Change::Inserted:
        addTodo(context, 0, -5);
        addTodo(context, 0, 1e6);
        for (int offset : {1, 1, 2, 400})
            addTodo(context, offset, -5);
        addTodo(context, -2, 2)->setCompletedAt(now.addDays(-2));
        break;
    case Change::Completed:
        for (qsizetype i = 0; i < later.size(); i += 2)
            later[i]->setCompletedAt(now);
        for (TodoItem* todo : todayTodos) {
            if (todo->isDone())
                todo->setCompletedAt(std::nullopt);
        }
        break;
    case Change::Deleted:
        context.remove(todayTodos.first());
        context.remove(later.first());
        context.remove(TodoSpaceReads::newestEntry(context));
        break;
    case Change::Moved:
        todayTodos.first()->setDay(dayFromToday(1));
        later.last()->setDay(today());
        break;
    case Change::EqualOrders:
        for (TodoItem* todo : later)
            todo->setSortOrder(7);
        break;
    case Change::WeekBoundaries: {
        const QDateTime first = dayFromToday(-6);
        const QDateTime end = dayFromToday(1);
        const QList<QDateTime> times{first, first.addMSecs(-1), end.addMSecs(-1), end, now.addYears(-30)};
        for (qsizetype i = 0; i < times.size() && i < todos.size(); ++i)
            todos[i]->setCompletedAt(times[i]);
        break;
    }
    }
    // Records not in use go, so that rows are read from the store where nothing is pending (the
    // context may be a new one).
    store.context().trim();
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestTodoSpaceReads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // Each read gives what the same figure gives over every to-do and entry, on a seeded journal with
    // stored and pending changes, and on an empty one.
    void readsMatchEveryTodo_data()
    {
        QTest::addColumn<int>("days"); // of seeded journal; 0 for none
        QTest::addColumn<Change>("change");

        QTest::newRow("empty") << 0 << Change::None;
        QTest::newRow("seeded") << 60 << Change::None;
        QTest::newRow("days lost") << 60 << Change::NoDays;
        QTest::newRow("pending: inserted") << 60 << Change::Inserted;
        QTest::newRow("pending: completed and opened again") << 60 << Change::Completed;
        QTest::newRow("pending: deleted") << 60 << Change::Deleted;
        QTest::newRow("pending: moved between days") << 60 << Change::Moved;
        QTest::newRow("pending: equal sort orders") << 60 << Change::EqualOrders;
        QTest::newRow("pending: completions at the week's edges") << 60 << Change::WeekBoundaries;
        QTest::newRow("empty, pending: inserted") << 0 << Change::Inserted;
    }

    void readsMatchEveryTodo()
    {
        QFETCH(int, days);
        QFETCH(Change, change);
        JournalStoreFixture store;
        if (days > 0) {
            JournalSeeder::seed(store.context(), {1, days, QDate::currentDate()});
            store.reopen();
        }
        ::change(store, change);
        if (QTest::currentTestFailed())
            return;
        store::Context& context = store.context();

        const QList<TodoItem*> all = everyTodo(context);
        const QList<TodoItem*> todayTodos = TodoSpaceReads::today(context, today());
        QCOMPARE(todayTodos, TodoSpace::todayList(all, today(), std::nullopt, {}));
        QCOMPARE(TodoSpace::nextTodaySortOrder(todayTodos, today()),
                 TodoSpace::nextTodaySortOrder(all, today()));

        const QList<TodoItem*> upcoming = TodoSpace::upcomingList(all, today());
        const TodoSpaceReads::Upcoming read = TodoSpaceReads::upcoming(context, today());
        QCOMPARE(read.count, upcoming.size());
        QCOMPARE(read.first, upcoming.mid(0, TodoSpace::kUpcomingShown));

        QCOMPARE(TodoSpaceReads::weekBars(context, today()), TodoSpace::weekBars(all, today()));
        QCOMPARE(TodoSpaceReads::classifyInput(context, today()), TodoSpace::classifyInput(all, today()));

        const QList<Entry*> entries =
            context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false));
        QCOMPARE(TodoSpaceReads::newestEntry(context), entries.isEmpty() ? nullptr : entries.first());

        if (days > 0 && change == Change::None) {
            // The seeded journal has what each read lists, so none of them compares empty lists only.
            QVERIFY(!todayTodos.isEmpty());
            QVERIFY(read.count > 0);
            QVERIFY(!TodoSpace::classifyInput(all, today()).isEmpty());
            const QList<TodoSpace::WeekBar> bars = TodoSpace::weekBars(all, today());
            QVERIFY(std::any_of(bars.begin(), bars.end(),
                                [](const TodoSpace::WeekBar& bar) { return bar.count > 0; }));
        }
        if (days > 0 && change == Change::Inserted)
            QVERIFY(read.count > TodoSpace::kUpcomingShown); // some are left out of the list
    }

    // Only what is listed is made as records: today's to-dos and the upcoming rows shown.
    void readsMakeOnlyListedTodos()
    {
        JournalStoreFixture store;
        JournalSeeder::seed(store.context(), {1, 120, QDate::currentDate()});
        store::Context& context = store.reopen();
        const int before = context.registeredCount();
        const qsizetype listed = TodoSpaceReads::today(context, today()).size() +
                                 TodoSpaceReads::upcoming(context, today()).first.size();
        TodoSpaceReads::weekBars(context, today());
        QVERIFY(context.registeredCount() - before <= listed);
        QVERIFY(everyTodo(context).size() > 4 * listed);
    }
};

QTEST_MAIN(TestTodoSpaceReads)
#include "TestTodoSpaceReads.moc"
