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

#include <QTest>
#include <algorithm>

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 0));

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
            QString rest = titleRest.value(1);
            QString project;
            if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
                project = rest.mid(slash + 1);
                rest.truncate(slash);
            }
            const bool done = rest.endsWith(QLatin1Char('+'));
            if (done)
                rest.chop(1);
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

} // namespace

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
        stray->setDay(startOfLocalDay(kNow).addSecs(3600));
        queue.todos.append(stray);
        QCOMPARE(queue.titles(CommandCentre::todayTodos(queue.todos, kNow)),
                 (QStringList{"Today", "Also today"}));
        QCOMPARE(queue.titles(CommandCentre::openFromToday(queue.todos, kNow)),
                 (QStringList{"Today", "Tomorrow", "Also today", "Stray"}));
    }

    void sortingSendsOpenToDosFromToday()
    {
        Queue queue({"Old open@-3", "Done today@0+", "Open today@0", "Next week@7", "Done later@2+"});
        QCOMPARE(queue.titles(CommandCentre::openFromToday(queue.todos, kNow)),
                 (QStringList{"Open today", "Next week"}));
    }

    void selection_data()
    {
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("picked"); // index into the queue, -1 for none
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("selected"); // empty: none

        const QStringList queue{"First@0", "Second@0", "Third@0"};
        QTest::newRow("nothing picked: the first open to-do") << queue << -1 << ""
                                                              << "First";
        QTest::newRow("ticking it moves on to the next open one") << queue << -1 << "tick 0"
                                                                  << "Second";
        QTest::newRow("a picked to-do stays picked when ticked") << queue << 1 << "tick 1"
                                                                 << "Second";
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
        const std::optional<QUuid> id = picked >= 0 ? std::optional(todos.todos[picked]->id()) : std::nullopt;
        if (!edit.isEmpty()) {
            TodoItem* target = todos.todos[edit.section(QLatin1Char(' '), 1).toInt()];
            if (edit.startsWith(QLatin1String("tick")))
                target->setCompletedAt(kNow);
            else
                target->setDay(startOfLocalDay(kNow.addDays(1)));
        }
        const TodoItem* shown = CommandCentre::selectedTodo(CommandCentre::todayTodos(todos.todos, kNow), id);
        QCOMPARE(shown ? shown->title() : QString(), selected);
    }

    void openLoops()
    {
        JournalStoreFixture fixture;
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
            loop->setText(QString::number(loops.size()));
            // Created one hour apart, the first newest; 1 and 2 at the same time.
            loop->setCreatedAt(kNow.addSecs(-3600 * (loops.size() == 2 ? 1 : loops.size())));
            fixture.context().insert(loop);
            loops.append(loop);
        }
        auto* worry = new Signal;
        worry->setKindRaw(QStringLiteral("worry"));
        worry->setStatusRaw(QStringLiteral("proposed"));
        worry->setText(QStringLiteral("worry"));
        worry->setCreatedAt(kNow);
        fixture.context().insert(worry);
        loops.append(worry);
        std::reverse(loops.begin(), loops.end());
        QStringList shown;
        for (const Signal* loop : CommandCentre::openLoops(loops, kNow))
            shown.append(loop->text());
        // Proposed always, parked once due (now included), never without a date, never another status
        // or kind; newest first whatever order they come in, equal times in store order.
        QCOMPARE(shown, (QStringList{"0", "1", "2", "6"}));
    }

    void copyDay_data()
    {
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QString>("lines");

        QTest::newRow("nothing open: the prompt alone") << QStringList{"Pay rent@0+", "Write later@1"} << "";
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
        QCOMPARE(DayList::prompt().size(), 179);
        QCOMPARE(text, kPrompt + lines);
    }

    void dayLineTakesTheCachedVerdictOrTheKeywords()
    {
        Queue todos({"Reply to the landlord@0/Flat", "Call mum@0"});
        MacAICache::shared().setOwners({{MacAI::todoKey(todos.todos[1]->id()), QStringLiteral("CLAUDE")}});
        QCOMPARE(DayList::line(1, *todos.todos[0], TaskOwner::of(*todos.todos[0])),
                 QStringLiteral("2. [ASSIST] Reply to the landlord (Flat)"));
        QCOMPARE(DayList::line(0, *todos.todos[1], TaskOwner::of(*todos.todos[1])),
                 QStringLiteral("1. [CLAUDE] Call mum"));
        MacAICache::shared().setOwners({});
    }

    void batchWorkList()
    {
        Queue todos(
            {"Write the talk@0", "Write the done one@0+", "Pay rent@0", "Reply to Sam@0", "Write later@1"});
        QCOMPARE(todos.titles(BriefBatchPlan::workList(CommandCentre::todayTodos(todos.todos, kNow),
                                                       ownerByFirstWord)),
                 (QStringList{"Write the talk", "Reply to Sam"}));
    }

    void batchNotice_data()
    {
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
