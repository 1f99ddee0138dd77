#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "model/Entity.h"
#include "model/LocalDay.h"
#include "model/Signal.h"
#include "model/TodoItem.h"
#include "screens/logic/BriefBatchPlan.h"
#include "screens/logic/CommandCentre.h"
#include "screens/logic/DayList.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/JournalSeeder.h"

#include <QTest>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Every relative day and time below counts from this moment, so the results do not depend on when
// the tests run. It is mid-morning on purpose of comparison: the start of the same day is a
// different value.
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 0));

// Written out again here so that a change to the real prompt makes the copy test fail. It is 179
// characters long, counting the two line feeds that separate it from the list.
const QString kPrompt = QStringLiteral(
    "Here's my to-do list for today. Take every [CLAUDE] item and do it. For [ASSIST] items, draft what you "
    "can and tell me what you need. For [YOU] items, give me the shortest plan.\n\n");

// A queue of to-dos written "title@offset", "+" after the offset marking a done one and "/Project"
// naming its project: "Reply to the landlord@0/Flat", "Pay rent@0+".
struct Queue {
    JournalStoreFixture fixture;
    QList<TodoItem*> todos;

    explicit Queue(const QStringList& shapes)
    {
        for (const QString& shape : shapes) {
            const QStringList titleRest = shape.split(QLatin1Char('@'));
            // A shape without "@" gives an empty rest, which `toInt` reads as 0, so that to-do
            // falls on today.
            QString rest = titleRest.value(1);
            QString project;
            // The project is cut off before the "+" is looked for, since the mark is expected at
            // the end of what remains. "0/Flat" gives the project "Flat" and the rest "0"; "0+"
            // has no slash and loses its "+" below.
            if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
                project = rest.mid(slash + 1);
                rest.truncate(slash);
            }
            const bool done = rest.endsWith(QLatin1Char('+'));
            if (done)
                rest.chop(1);
            // The last argument is the number of to-dos made so far, so they get 0, 1, 2 and so on
            // in the order written.
            auto* todo = new TodoItem(QUuid::createUuid(), titleRest[0], TodoSource::Typed,
                                      kNow.addDays(rest.toInt()), kNow, todos.size());
            fixture.context().insert(todo);
            if (done)
                todo->setCompletedAt(kNow);
            if (!project.isEmpty()) {
                auto* entity = new Entity;
                entity->setName(project);
                entity->setKindRaw(QStringLiteral("project"));
                fixture.context().insert(entity);
                todo->setProject(entity);
            }
            todos.append(todo);
        }
    }

    QStringList titles(const QList<TodoItem*>& list) const
    {
        QStringList result;
        for (const TodoItem* todo : list)
            result.append(todo->title());
        return result;
    }
};

// Owners by the first word of the title, so the tests say plainly who does what.
TaskOwner ownerByFirstWord(const TodoItem& todo)
{
    const QString word = todo.title().section(QLatin1Char(' '), 0, 0);
    if (word == QLatin1String("Write"))
        return TaskOwner::claude;
    if (word == QLatin1String("Reply"))
        return TaskOwner::assist;
    return TaskOwner::you;
}

// The starting journal: nothing at all, a single parked loop due exactly now, or seeded content
// with extra loops and near misses added.
enum class LoopJournal { Empty, OneLoop, Seeded };

// What is done to the journal once it is saved, before the loops are read.
enum class LoopChange {
    None,
    Inserted, // unsaved: a proposed loop, a parked one due, one not yet due and one without a date
    Edited,   // unsaved: the open loops done, every parked loop due, a done loop proposed, an old one newest
    Deleted,  // unsaved: the open loops deleted but the last
    SameTime, // unsaved: every loop created at one time, so the store's order decides
    Lost,     // stored: creation times lost or at the ends of the calendar, a due loop's date lost
};

// Leaves the new loop unsaved in the context and returns it, so the caller can still alter it, as
// one test does to turn a loop into another kind.
Signal* addLoop(store::Context& context, const QString& status, const QDateTime& created,
                std::optional<QDateTime> followUp)
{
    auto* loop = new Signal;
    loop->setKindRaw(QStringLiteral("loop"));
    loop->setStatusRaw(status);
    loop->setCreatedAt(created);
    loop->setFollowUpDate(followUp);
    context.insert(loop);
    return loop;
}

// Keys are plain numbers, so the results of separate reads can be compared by value, and rows can
// be named in SQL.
QList<qint64> keysOf(const QList<Signal*>& signals_)
{
    QList<qint64> keys;
    for (const Signal* signal : signals_)
        keys.append(signal->persistentIdentifier().key);
    return keys;
}

// The open loops of every signal, as the home screen once read them.
QList<Signal*> everyOpenLoop(store::Context& context)
{
    return CommandCentre::openLoops(context.fetch<Signal>(), kNow);
}

// Applies one change to a journal that has already been saved. Both lists are read before the
// switch, so each case works from the state before its own edits.
void changeLoops(JournalStoreFixture& store, LoopChange change)
{
    store::Context& context = store.context();
    const QList<Signal*> open = everyOpenLoop(context);
    QList<Signal*> loops = context.fetch<Signal>(
        store::FetchDescriptor().where(QStringLiteral("kindRaw"), QStringLiteral("loop")));
    switch (change) {
    case LoopChange::None:
        break;
    case LoopChange::Inserted:
        addLoop(context, QStringLiteral("proposed"), kNow.addSecs(-60), std::nullopt);
        addLoop(context, QStringLiteral("parked"), kNow.addDays(-3), kNow.addDays(-1));
        addLoop(context, QStringLiteral("parked"), kNow, kNow.addDays(1));
        addLoop(context, QStringLiteral("parked"), kNow, std::nullopt);
        break;
    case LoopChange::Edited:
        // The open loops are marked done first, which means the parked ones met below are those
        // that were not open. The `contains` check then keeps the loops just marked done from
        // being turned back to proposed; only loops that were done beforehand reopen.
        for (Signal* loop : open)
            loop->setStatusRaw(QStringLiteral("done"));
        for (Signal* loop : std::as_const(loops)) {
            if (loop->statusRaw() == QLatin1String("parked"))
                loop->setFollowUpDate(kNow.addDays(-2));
            else if (loop->statusRaw() == QLatin1String("done") && !open.contains(loop))
                loop->setStatusRaw(QStringLiteral("proposed"));
        }
        // Moves one stored loop to the newest creation time, so an order based on stored times
        // alone would put it in the wrong place.
        if (!loops.isEmpty())
            loops.first()->setCreatedAt(kNow);
        break;
    case LoopChange::Deleted:
        // Stopping one short leaves the last open loop in place, and an empty list removes
        // nothing.
        for (qsizetype i = 0; i + 1 < open.size(); ++i)
            context.remove(open[i]);
        break;
    case LoopChange::SameTime:
        for (Signal* loop : std::as_const(loops))
            loop->setCreatedAt(kNow.addDays(-1));
        break;
    case LoopChange::Lost: {
        // The statements below use the first four open loops by index.
        QVERIFY(open.size() >= 4);
        // As another writer or a damaged file leaves them.
        const QByteArray sql =
            "UPDATE Signal SET createdAt = NULL WHERE _key = " + QByteArray::number(keysOf(open)[0]) +
            "; UPDATE Signal SET createdAt = " +
            QByteArray::number(QDate(1, 1, 1).startOfDay(Qt::UTC).toMSecsSinceEpoch()) +
            " WHERE _key = " + QByteArray::number(keysOf(open)[1]) + "; UPDATE Signal SET createdAt = " +
            QByteArray::number(QDate(9999, 12, 31).startOfDay(Qt::UTC).toMSecsSinceEpoch()) +
            " WHERE _key = " + QByteArray::number(keysOf(open)[2]) +
            "; UPDATE Signal SET followUpDate = NULL WHERE _key = " + QByteArray::number(keysOf(open)[3]) +
            ";";
        // The rows are changed through a separate connection, behind the store's back, so the
        // store is reopened afterwards to read what is now in the file. A parked loop that loses
        // its follow-up date stops being open; a proposed one stays open without it.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(store.path().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        store.reopen();
        break;
    }
    }
    // Records not in use go, so that rows are read from the store where nothing is pending.
    store.context().trim();
}

} // namespace

// Lets the two enums serve as column types in the test tables. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(LoopJournal)
Q_DECLARE_METATYPE(LoopChange)

// Today's queue, its selection, the loops and the two batch actions of the home screen.
class TestCommandCentreLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void todayIsAnExactDay()
    {
        Queue queue({"Yesterday@-1", "Today@0", "Tomorrow@1", "Also today@0"});
        // A day that is not the start of a day is no day of the queue (the top bar counts the same way).
        auto* stray =
            new TodoItem(QUuid::createUuid(), QStringLiteral("Stray"), TodoSource::Typed, kNow, kNow, 9);
        queue.fixture.context().insert(stray);
        // One hour past the start of today. The queue of today compares for the exact start of the
        // day and leaves this one out, while the list from today onwards takes later values too
        // and keeps it.
        stray->setDay(startOfLocalDay(kNow).addSecs(3600));
        queue.todos.append(stray);
        QCOMPARE(queue.titles(CommandCentre::todayTodos(queue.todos, kNow)),
                 (QStringList{"Today", "Also today"}));
        QCOMPARE(queue.titles(CommandCentre::openFromToday(queue.todos, kNow)),
                 (QStringList{"Today", "Tomorrow", "Also today", "Stray"}));
    }

    // Two conditions must both hold: a day of today or later, and not completed. "Old open" fails
    // the first, "Done later" the second.
    void sortingSendsOpenToDosFromToday()
    {
        Queue queue({"Old open@-3", "Done today@0+", "Open today@0", "Next week@7", "Done later@2+"});
        QCOMPARE(queue.titles(CommandCentre::openFromToday(queue.todos, kNow)),
                 (QStringList{"Open today", "Next week"}));
    }

    void selection_data()
    {
        // An edit is a verb and an index into the queue: "tick 0" completes the first to-do and
        // "redate 1" moves the second to tomorrow.
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("picked"); // index into the queue, -1 for none
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("selected"); // empty: none

        const QStringList queue{"First@0", "Second@0", "Third@0"};
        QTest::newRow("nothing picked: the first open to-do") << queue << -1 << ""
                                                              << "First";
        QTest::newRow("ticking it moves on to the next open one") << queue << -1 << "tick 0"
                                                                  << "Second";
        // A pick holds as long as the to-do is still in today's list, done or not; only the
        // fallback looks for an open one.
        QTest::newRow("a picked to-do stays picked when ticked") << queue << 1 << "tick 1"
                                                                 << "Second";
        // Once moved to tomorrow the picked to-do is not in the list handed over, so its id
        // matches nothing and the first open to-do is shown.
        QTest::newRow("a picked to-do re-dated falls back") << queue << 1 << "redate 1"
                                                            << "First";
        QTest::newRow("every to-do done and none picked: none")
            << QStringList{"First@0+", "Second@0+"} << -1 << ""
            << "";
        QTest::newRow("no to-do today") << QStringList{"Tomorrow@1"} << -1 << ""
                                        << "";
    }

    void selection()
    {
        QFETCH(QStringList, queue);
        QFETCH(int, picked);
        QFETCH(QString, edit);
        QFETCH(QString, selected);
        Queue todos(queue);
        // The id is taken before the edit, as the selection has to survive changes to the to-do it
        // names.
        const std::optional<QUuid> id = picked >= 0 ? std::optional(todos.todos[picked]->id()) : std::nullopt;
        if (!edit.isEmpty()) {
            TodoItem* target = todos.todos[edit.section(QLatin1Char(' '), 1).toInt()];
            if (edit.startsWith(QLatin1String("tick")))
                target->setCompletedAt(kNow);
            else
                target->setDay(startOfLocalDay(kNow.addDays(1)));
        }
        const TodoItem* shown = CommandCentre::selectedTodo(CommandCentre::todayTodos(todos.todos, kNow), id);
        // No selection is a null pointer. It is compared as a null string, which Qt treats as
        // equal to the empty text in the table.
        QCOMPARE(shown ? shown->title() : QString(), selected);
    }

    void openLoops()
    {
        JournalStoreFixture fixture;
        // Each shape is known by its index, which also becomes its text. Open are 0 and 6
        // (proposed, even with a later date), 1 (parked, overdue) and 2 (parked, due this very
        // moment). 3 has no date, 4 is a minute early, and 5 and 7 have other statuses.
        const QList<std::pair<QString, std::optional<QDateTime>>> shapes{
            {"proposed", std::nullopt},    {"parked", kNow.addDays(-1)},   {"parked", kNow},
            {"parked", std::nullopt},      {"parked", kNow.addSecs(60)},   {"done", std::nullopt},
            {"proposed", kNow.addDays(5)}, {"dismissed", kNow.addDays(-1)}};
        QList<Signal*> loops;
        for (const auto& [status, followUp] : shapes) {
            auto* loop = new Signal;
            loop->setKindRaw(QStringLiteral("loop"));
            loop->setStatusRaw(status);
            loop->setFollowUpDate(followUp);
            // For index 2 the factor is 1 instead of 2, which gives it the creation time of index
            // 1 and forces a tie.
            loop->setText(QString::number(loops.size()));
            // Created one hour apart, the first newest; 1 and 2 at the same time.
            loop->setCreatedAt(kNow.addSecs(-3600 * (loops.size() == 2 ? 1 : loops.size())));
            fixture.context().insert(loop);
            loops.append(loop);
        }
        // Proposed and as new as the newest loop, so its kind is the only thing that can keep it
        // out.
        auto* worry = new Signal;
        worry->setKindRaw(QStringLiteral("worry"));
        worry->setStatusRaw(QStringLiteral("proposed"));
        worry->setText(QStringLiteral("worry"));
        worry->setCreatedAt(kNow);
        fixture.context().insert(worry);
        loops.append(worry);
        // Backwards, the list has 2 ahead of 1. Expecting 1 before 2 therefore shows that the tie
        // is not settled by the order of the input.
        std::reverse(loops.begin(), loops.end());
        QStringList shown;
        for (const Signal* loop : CommandCentre::openLoops(loops, kNow))
            shown.append(loop->text());
        // Proposed always, parked once due (now included), never without a date, never another status
        // or kind; newest first whatever order they come in, equal times in store order.
        QCOMPARE(shown, (QStringList{"0", "1", "2", "6"}));
    }

    // The few loops read for the panel are the first of every signal's open loops, however many it lists.
    void loopCandidatesListWhatEverySignalLists_data()
    {
        // Each row pairs a saved journal with a change made after saving, so the limited read has
        // to agree with the full one over stored rows, pending inserts, edits and deletes, and odd
        // dates.
        QTest::addColumn<LoopJournal>("journal");
        QTest::addColumn<LoopChange>("change");
        QTest::newRow("empty") << LoopJournal::Empty << LoopChange::None;
        QTest::newRow("empty, unsaved inserts") << LoopJournal::Empty << LoopChange::Inserted;
        QTest::newRow("one loop") << LoopJournal::OneLoop << LoopChange::None;
        QTest::newRow("seeded") << LoopJournal::Seeded << LoopChange::None;
        QTest::newRow("unsaved inserts") << LoopJournal::Seeded << LoopChange::Inserted;
        QTest::newRow("unsaved edits") << LoopJournal::Seeded << LoopChange::Edited;
        QTest::newRow("unsaved deletes") << LoopJournal::Seeded << LoopChange::Deleted;
        QTest::newRow("one creation time") << LoopJournal::Seeded << LoopChange::SameTime;
        QTest::newRow("lost and far times") << LoopJournal::Seeded << LoopChange::Lost;
    }

    void loopCandidatesListWhatEverySignalLists()
    {
        QFETCH(LoopJournal, journal);
        QFETCH(LoopChange, change);
        JournalStoreFixture store;
        if (journal == LoopJournal::Seeded) {
            // The seeded days end at the fixed date, so the journal's content lies around the
            // moment the tests use as now.
            JournalSeeder::seed(store.context(), {1, 120, kNow.date()});
            // Signals of other kinds and statuses beside the open loops.
            addLoop(store.context(), QStringLiteral("dismissed"), kNow, std::nullopt);
            // This signal and the dismissed loop above are as new as can be. A limited read that
            // did not filter by kind and status would spend its few places on them.
            addLoop(store.context(), QStringLiteral("proposed"), kNow, std::nullopt)
                ->setKindRaw(QStringLiteral("worry"));
            // Created now, 40 days ago and 80 days ago, so certain open loops are spread over
            // time.
            for (int i = 0; i < 3; ++i)
                addLoop(store.context(), QStringLiteral("proposed"), kNow.addDays(-40 * i), std::nullopt);
        } else if (journal == LoopJournal::OneLoop) {
            // Due at exactly the moment of the test, the edge at which a parked loop starts to
            // count as open.
            addLoop(store.context(), QStringLiteral("parked"), kNow.addDays(-9), kNow);
        }
        // Saved before the change, so that pending edits lie over rows already in the file rather
        // than over objects that were never stored.
        store.saveAndReopen();
        // More open loops than the largest limit tried below, which is 5; otherwise the limit
        // would cut nothing off and prove little.
        if (journal == LoopJournal::Seeded)
            QVERIFY(everyOpenLoop(store.context()).size() > 6);
        changeLoops(store, change);
        store::Context& context = store.context();
        // The reference list is read after the change, through the full fetch, and serves all
        // three limits.
        const QList<qint64> every = keysOf(everyOpenLoop(context));
        for (qsizetype shown : {qsizetype(1), qsizetype(2), qsizetype(5)}) {
            const QList<Signal*> read = CommandCentre::loopCandidates(context, kNow, shown);
            // Candidates are only a preselection: they still go through `openLoops`, which filters
            // and sorts them, and only then is the list cut. `mid` accepts a shorter list, so a
            // single loop with a limit of 5 compares one key with one key.
            QCOMPARE(keysOf(CommandCentre::openLoops(read, kNow)).mid(0, shown), every.mid(0, shown));
            // Bounds the work as well as the result: with a limit of 5 at most 10 signals may be
            // read, however many the journal holds.
            QVERIFY(read.size() <= 2 * shown);
        }
    }

    void copyDay_data()
    {
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QString>("lines");

        QTest::newRow("nothing open: the prompt alone") << QStringList{"Pay rent@0+", "Write later@1"} << "";
        // Numbers count the listed to-dos, not their places in the queue: the landlord is third in
        // the queue but becomes 2, because the paid rent is skipped. The project follows in
        // brackets when there is one.
        QTest::newRow("open to-dos numbered without gaps, no line feed at the end")
            << QStringList{"Write the talk@0", "Pay rent@0+", "Reply to the landlord@0/Flat",
                           "Book the dentist@0", "Write tomorrow@1"}
            << "1. [CLAUDE] Write the talk\n2. [ASSIST] Reply to the landlord (Flat)\n3. [YOU] Book the "
               "dentist";
    }

    void copyDay()
    {
        QFETCH(QStringList, queue);
        QFETCH(QString, lines);
        Queue todos(queue);
        const QString text = DayList::text(CommandCentre::todayTodos(todos.todos, kNow), ownerByFirstWord);
        // The length is checked separately, so a prompt that gained or lost a character is
        // reported as such before the whole text is compared.
        QCOMPARE(DayList::prompt().size(), 179);
        QCOMPARE(text, kPrompt + lines);
    }

    void dayLineTakesTheCachedVerdictOrTheKeywords()
    {
        Queue todos({"Reply to the landlord@0/Flat", "Call mum@0"});
        // Only the second to-do gets a cached owner. "Call mum" therefore reads CLAUDE from the
        // cache, while the landlord has no entry and gets ASSIST from its wording.
        MacAICache::shared().setOwners({{MacAI::todoKey(todos.todos[1]->id()), QStringLiteral("CLAUDE")}});
        // The index counts from zero and the printed number from one, so 1 gives "2.".
        QCOMPARE(DayList::line(1, *todos.todos[0], TaskOwner::of(*todos.todos[0])),
                 QStringLiteral("2. [ASSIST] Reply to the landlord (Flat)"));
        QCOMPARE(DayList::line(0, *todos.todos[1], TaskOwner::of(*todos.todos[1])),
                 QStringLiteral("1. [CLAUDE] Call mum"));
        // The cache is shared by the whole process, so the owner set above is taken out again
        // before other tests run.
        MacAICache::shared().setOwners({});
    }

    void batchWorkList()
    {
        Queue todos(
            {"Write the talk@0", "Write the done one@0+", "Pay rent@0", "Reply to Sam@0", "Write later@1"});
        // Three to-dos drop out for different reasons: the done one, "Pay rent" because its owner
        // is the user, and "Write later" because it is not in today's list.
        QCOMPARE(todos.titles(BriefBatchPlan::workList(CommandCentre::todayTodos(todos.todos, kNow),
                                                       ownerByFirstWord)),
                 (QStringList{"Write the talk", "Reply to Sam"}));
    }

    void batchNotice_data()
    {
        // The two counts choose the wording: no failures, some of each, only failures, or neither.
        // The noun follows the count it stands beside, so 2 built and 1 failed gives "2 briefs
        // built, 1 failed".
        QTest::addColumn<int>("built");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("one") << 1 << 0 << "1 brief built";
        QTest::newRow("three") << 3 << 0 << "3 briefs built";
        QTest::newRow("nothing to do") << 0 << 0 << "All briefs are up to date";
        QTest::newRow("some failed") << 2 << 1 << "2 briefs built, 1 failed";
        QTest::newRow("all failed") << 0 << 3 << "Couldn't build 3 briefs";
        QTest::newRow("the one failed") << 0 << 1 << "Couldn't build 1 brief";
    }

    void batchNotice()
    {
        QFETCH(int, built);
        QFETCH(int, failed);
        QFETCH(QString, notice);
        QCOMPARE(BriefBatchPlan::notice(built, failed), notice);
    }
};

QTEST_MAIN(TestCommandCentreLogic)
#include "TestCommandCentreLogic.moc"
