/*
 * Drives the Home view over a small store and a fake provider, and checks its batch build, day
 * copy, owner sorting, ticks and hand-overs. A test fills the store with addTodo, scripts the
 * server, then makes the view and presses its buttons. The batch is a shared object that outlives
 * any view and reports through its finished signal, while the owner sorting belongs to a view and
 * is cut with it. Both ask the same server path, so the request counts depend on which to-dos
 * already have an owner. cleanup lets the batch and the background tasks end before it destroys
 * state, store and server.
 */
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "features/TaskBrief.h"
#include "kit/HUDButton.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/store/StoreFaults.h"
#include "platform/tasks/Task.h"
#include "screens/BriefBatch.h"
#include "screens/BriefPanel.h"
#include "screens/CommandCentreView.h"
#include "screens/LifeCore.h"
#include "screens/OwnerSorting.h"
#include "screens/TaskQueuePanel.h"
#include "state/MacAppState.h"
#include "tests/fakes/FakeServer.h"
#include "tests/fakes/TestAccount.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kMessages = "/v1/messages";

// Each successful request gets this same brief, so the tests tell requests apart by their bodies
// and not by their results.
const QString kBrief = QStringLiteral(
    R"({"goal":"Get it out.","doneLooksLike":"Sent.","claudeSteps":["Draft"],"youSteps":["Send"],)"
    R"("prompt":"Write it."})");

// Status 200 carries the brief above; any other status becomes a provider error with that status.
// Without a delay the reply is sent at once.
FakeServer::Reply briefReply(int status, std::chrono::milliseconds delay = {})
{
    FakeServer::Reply reply = status == 200
                                  ? FakeServer::messagesReply(kBrief)
                                  : FakeServer::providerError(status, "invalid_request_error", "Bad request");
    return reply.delayed(delay);
}

// The delay is longer than any wait in these tests, so a request answered with this ends by being
// cut, not by its reply.
FakeServer::Reply stalledSorting()
{
    return FakeServer::messagesReply(QStringLiteral(R"({"items":[]})")).delayed(std::chrono::seconds(30));
}

} // namespace

// The Home space over a small store, the shared assistant cache and the loopback provider: its two
// batch actions, the owner sorting it keeps, ticks and hand-overs.
class TestCommandCentre : public QObject {
    Q_OBJECT

    MemorySecretStore m_keychain;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<JournalStoreFixture> m_store;
    std::unique_ptr<MacAppState> m_state;

    store::Context& context() { return m_store->context(); }

    // A to-do `offset` days from today, with its owner cached when `owner` is given.
    TodoItem* addTodo(const QString& title, int offset = 0, const QString& owner = {}, bool done = false)
    {
        const QDateTime now = QDateTime::currentDateTime();
        // The last argument is the number of to-dos already stored, so they are numbered 0, 1, 2
        // as they are added. The tests rely on that for the order of the queue. The offset moves
        // the first date and leaves the second at now.
        auto* todo = new TodoItem(QUuid::createUuid(), title, TodoSource::Typed, now.addDays(offset), now,
                                  context().fetch<TodoItem>().size());
        context().insert(todo);
        if (done)
            todo->setCompletedAt(now);
        // The batch tests give each to-do an owner, because a sorting request for one without
        // would go to the same path and be counted with the briefs.
        if (!owner.isEmpty())
            MacAICache::shared().setOwner(MacAI::todoKey(todo->id()), owner);
        context().save();
        return todo;
    }

    // The view is given the context and the state by reference, so it has to be gone before
    // cleanup resets them.
    std::unique_ptr<CommandCentreView> makeView()
    {
        auto view = std::make_unique<CommandCentreView>(context(), *m_state);
        view->resize(1360, 640);
        view->show();
        return view;
    }

    // A disabled button ignores this, so tests that try to start a second batch call buildAll() on
    // the view instead.
    static void press(HUDButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->bodyRect().center());
    }

    // Presses "Build out all" and waits for the batch's notice.
    QString buildAll(CommandCentreView& view)
    {
        // Attached before the press, since the signal can be sent inside it and a spy made later
        // would miss that.
        QSignalSpy finished(&BriefBatch::shared(), &BriefBatch::finished);
        press(view.taskQueue()->buildButton());
        // With nothing to ask for, the batch ends within the press.
        if (finished.isEmpty() && !finished.wait(10000))
            return QStringLiteral("<no notice>");
        // The signal carries the notice as its first argument, which lets the caller compare it
        // with the one in the state.
        return finished.first().first().toString();
    }

private slots:
    void initTestCase()
    {
        enterTestMode();
        qputenv("QUORVEL_REDUCE_MOTION", "1");
        TestAccount::useKeychain(m_keychain);
    }

    // Lets go of the shared secret store, so nothing points at m_keychain once this object is
    // destroyed.
    void cleanupTestCase() { SecretStore::setShared(nullptr); }

    void init()
    {
        // A new server for each test starts with no recorded requests and no queued replies. It
        // must exist before the account is pointed at it.
        m_server = std::make_unique<FakeServer>();
        TestAccount::useServer(*m_server);
        TestAccount::useOwnKey();
        // The cache is shared by the process, so owners, briefs and running builds of the previous
        // test are cleared before a view can read them.
        MacAICache::shared().setOwners({});
        MacAICache::shared().setBriefs({});
        MacAICache::shared().setBuilding({});
        UserDefaults::standard().remove(TaskBrief::sentKey);
        m_store = std::make_unique<JournalStoreFixture>();
        m_state = std::make_unique<MacAppState>();
    }

    void cleanup()
    {
        // Waits with the event loop running, so that a batch still going after its view has closed
        // can take its replies and end.
        QTRY_VERIFY(!BriefBatch::shared().running());
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        TestAccount::forget();
        m_state.reset();
        m_store.reset();
        m_server.reset();
    }

    void buildAllNotice_data()
    {
        // Today's to-dos as "OWNER title", "+" before a done one and "*" before one whose brief is cached.
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QList<int>>("replies"); // one status per request, in order
        QTest::addColumn<QString>("notice");

        QTest::newRow("one built") << QStringList{"CLAUDE Write the talk"} << QList<int>{200}
                                   << "1 brief built";
        QTest::newRow("three built") << QStringList{"CLAUDE Write the talk", "ASSIST Reply to Sam",
                                                    "CLAUDE Plan"}
                                     << QList<int>{200, 200, 200} << "3 briefs built";
        QTest::newRow("every brief cached") << QStringList{"*CLAUDE Write the talk", "*ASSIST Reply to Sam"}
                                            << QList<int>{} << "All briefs are up to date";
        // Both to-dos are skipped, one for being done and one for its owner, so no reply is
        // scripted and the notice is the same as when all briefs are cached.
        QTest::newRow("done and the person's own to-dos are never asked for")
            << QStringList{"+CLAUDE Write the talk", "YOU Book the dentist"} << QList<int>{}
            << "All briefs are up to date";
        // The middle request gets the 400, and the third must still be sent: two built, one
        // failed.
        QTest::newRow("a failure is counted, the rest go on")
            << QStringList{"CLAUDE Write the talk", "ASSIST Reply to Sam", "CLAUDE Plan"}
            << QList<int>{200, 400, 200} << "2 briefs built, 1 failed";
        QTest::newRow("nothing built")
            << QStringList{"CLAUDE Write the talk"} << QList<int>{400} << "Couldn't build 1 brief";
    }

    void buildAllNotice()
    {
        QFETCH(QStringList, queue);
        QFETCH(QList<int>, replies);
        QFETCH(QString, notice);
        // Titles that should be requested, in queue order; done, cached and YOU to-dos are left
        // out.
        QStringList asked;
        // Taken by value because the mark is cut off. "*ASSIST Reply to Sam" loses its star and
        // then splits at the first space into the owner ASSIST and the title "Reply to Sam".
        for (QString shape : queue) {
            const bool done = shape.startsWith(QLatin1Char('+'));
            const bool cached = shape.startsWith(QLatin1Char('*'));
            if (done || cached)
                shape.remove(0, 1);
            TodoItem* todo =
                addTodo(shape.section(QLatin1Char(' '), 1), 0, shape.section(QLatin1Char(' '), 0, 0), done);
            if (cached)
                MacAICache::shared().setBrief(
                    MacAI::todoKey(todo->id()),
                    {QStringLiteral("g"), QStringLiteral("d"), {}, {}, QStringLiteral("p")});
            else if (!done && !shape.startsWith(QLatin1String("YOU")))
                asked.append(todo->title());
        }
        // Replies are used up in order and the batch asks in queue order, so the second status
        // belongs to the second title in asked.
        for (int status : replies)
            m_server->enqueue(kMessages, briefReply(status));
        auto view = makeView();

        QCOMPARE(buildAll(*view), notice);
        QCOMPARE(m_state->notice(), std::optional<QString>(notice));
        // An exact count, which also keeps the indexing below within the recorded requests.
        QCOMPARE(m_server->requests(kMessages).size(), replies.size());
        // One request per to-do, in queue order.
        for (qsizetype i = 0; i < replies.size(); ++i)
            QVERIFY(m_server->requests(kMessages)[i].body.contains(asked[i].toUtf8()));
        QCOMPARE(view->taskQueue()->buildButton()->text(), QStringLiteral("Build out all"));
        QVERIFY(view->taskQueue()->buildButton()->isEnabled());
        QVERIFY(MacAICache::shared().building().isEmpty());
    }

    // One batch at a time in the application: a second press, and a Home shown again meanwhile, start
    // nothing; a brief already being built elsewhere is left to that build, and a deleted to-do is
    // not asked for.
    void oneBatchAtATime()
    {
        // Four to-dos, two briefs: the talk and the reply to Sam are built, the menu is marked as
        // being built elsewhere, and the trip is deleted before its turn.
        addTodo(QStringLiteral("Write the talk"), 0, QStringLiteral("CLAUDE"));
        TodoItem* elsewhere = addTodo(QStringLiteral("Draft the menu"), 0, QStringLiteral("CLAUDE"));
        addTodo(QStringLiteral("Reply to Sam"), 0, QStringLiteral("ASSIST"));
        TodoItem* deleted = addTodo(QStringLiteral("Plan the trip"), 0, QStringLiteral("CLAUDE"));
        // No real build stands behind this key, so the batch must leave it alone and the test
        // removes it at the end.
        MacAICache::shared().insertBuilding(MacAI::todoKey(elsewhere->id()));
        // The delay keeps the first request open while the to-do is deleted and the view is closed
        // and made again.
        m_server->setDefault(kMessages, briefReply(200, std::chrono::milliseconds(400)));
        auto view = makeView();
        QSignalSpy finished(&BriefBatch::shared(), &BriefBatch::finished);

        press(view->taskQueue()->buildButton());
        QVERIFY(BriefBatch::shared().running());
        QCOMPARE(view->taskQueue()->buildButton()->text(), QStringLiteral("Building…"));
        QVERIFY(!view->taskQueue()->buildButton()->isEnabled());
        // Called directly because the button is disabled by now; the running batch has to turn the
        // call down.
        view->buildAll();
        // A to-do deleted before its turn is not asked for.
        context().remove(deleted);
        context().save();
        view.reset(); // leaving Home does not stop the batch
        auto again = makeView();
        // The new view did not see the press, so it must take this label from the shared batch.
        QCOMPARE(again->taskQueue()->buildButton()->text(), QStringLiteral("Building…"));
        again->buildAll();

        QVERIFY(finished.wait(10000));
        // One signal for three attempts to start: the press and two direct calls.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toString(), QStringLiteral("2 briefs built"));
        QCOMPARE(m_server->requests(kMessages).size(), 2);
        QCOMPARE(again->taskQueue()->buildButton()->text(), QStringLiteral("Build out all"));
        MacAICache::shared().removeBuilding(MacAI::todoKey(elsewhere->id()));
    }

    void unavailableOpensSettings()
    {
        TestAccount::forget();
        addTodo(QStringLiteral("Write the talk"), 0, QStringLiteral("CLAUDE"));
        auto view = makeView();
        press(view->taskQueue()->buildButton());
        QVERIFY(m_state->showSettings());
        QCOMPARE(m_state->notice(),
                 std::optional<QString>(QStringLiteral("Pair with your iPhone to build briefs")));
        QVERIFY(!BriefBatch::shared().running());
        // Twice the debounce leaves time for a sorting request too, so the empty list below covers
        // the sorting as well as the batch.
        QTest::qWait(int(OwnerSorting::debounce.count()) * 2);
        QVERIFY(m_server->requests().isEmpty());
    }

    void sortingFollowsTodaysList()
    {
        addTodo(QStringLiteral("Call the plumber"));
        m_server->setDefault(kMessages, stalledSorting());
        auto view = makeView();
        OwnerSorting* sorting = view->ownerSorting();
        // A to-do without an owner is enough for the sorting to ask by itself, once its debounce
        // has passed.
        QTRY_COMPARE(m_server->requests(kMessages).size(), 1);
        QTRY_VERIFY(sorting->isRunning());

        // A to-do for tomorrow leaves today's list, and the running request, alone.
        addTodo(QStringLiteral("Book the garage"), 1);
        // Long enough for a restarted sorting to have sent its request, so the unchanged count
        // below means something.
        QTest::qWait(int(OwnerSorting::debounce.count()) * 2);
        QVERIFY(sorting->isRunning());
        QCOMPARE(m_server->requests(kMessages).size(), 1);

        // One for today cuts the stalled request and asks again, for today's and later open to-dos.
        addTodo(QStringLiteral("Pay the invoice"));
        // Pending is the wait for the debounce. The old request has to be cut as soon as the list
        // changes, not when the new one goes out.
        QTRY_VERIFY(sorting->isPending());
        QVERIFY(!sorting->isRunning());
        QTRY_COMPARE(m_server->requests(kMessages).size(), 2);
        const QByteArray body = m_server->requests(kMessages).last().body;
        QVERIFY(body.contains("Pay the invoice"));
        QVERIFY(body.contains("Book the garage"));

        view.reset(); // leaving Home cuts the request
        // Five seconds is well short of the 30 s delay, so this passes only if the request was
        // really cut.
        QVERIFY(Task::waitForAll(std::chrono::seconds(5)));
    }

    void tickAndUntick()
    {
        TodoItem* first = addTodo(QStringLiteral("Write the talk"));
        addTodo(QStringLiteral("Reply to Sam"));
        auto view = makeView();
        QCOMPARE(view->selectedTodo(), first);
        QCOMPARE(view->briefPanel()->todo(), first);

        view->toggle(first->id());
        QVERIFY(first->isDone());
        // The tick must be saved within toggle, not left in the context for a later save.
        QVERIFY(!context().hasChanges());
        // The counts follow through the event loop and need a retry, while the selection must
        // already have moved to the next open to-do.
        QTRY_COMPARE(view->stats().doneToday, 1);
        QCOMPARE(view->selectedTodo()->title(), QStringLiteral("Reply to Sam"));
        QCOMPARE(view->briefPanel()->todo(), view->selectedTodo());

        view->toggle(first->id());
        QVERIFY(!first->isDone());
        QTRY_COMPARE(view->stats().doneToday, 0);
    }

    // A tick the store refuses is put back and said, never shown as done.
    void failedTickIsUndone()
    {
        TodoItem* todo = addTodo(QStringLiteral("Write the talk"));
        auto view = makeView();
        {
            // Makes statements starting with UPDATE fail while this block lasts. The hit count
            // proves that the save was tried, so the test cannot pass just because nothing was
            // written.
            store::ScopedStatementFault fault(QStringLiteral("^UPDATE"), 13 /* SQLITE_FULL */);
            view->toggle(todo->id());
            QVERIFY(fault.hits() > 0);
        }
        QVERIFY(!todo->isDone());
        QVERIFY(m_state->notice() && m_state->notice()->startsWith(QStringLiteral("Couldn't save: ")));
        // The counts are updated later, so a tick wrongly counted as done gets time to show.
        QTest::qWait(50);
        QCOMPARE(view->stats().doneToday, 0);
        view.reset();
        // Reads the to-do back from a reopened store, since the object in memory could be right
        // while the saved row is wrong.
        QCOMPARE(m_store->reopen().fetch<TodoItem>().first()->completedAt(), std::nullopt);
    }

    void handOverCountsWithTheAssistant()
    {
        // This one is done and the next is open. Sending the open one leaves the count at 0 and
        // sending the done one makes it 1, so withClaude counts hand-overs of finished to-dos.
        TodoItem* todo = addTodo(QStringLiteral("Write the talk"), 0, {}, true);
        TodoItem* open = addTodo(QStringLiteral("Draft the menu"));
        auto view = makeView();
        QCOMPARE(view->stats().withClaude, 0);
        view->markSent(open->id());
        QCOMPARE(view->stats().withClaude, 0);
        view->markSent(todo->id());
        QCOMPARE(view->stats().withClaude, 1);
        QVERIFY(UserDefaults::standard().stringList(TaskBrief::sentKey).contains(MacAI::todoKey(todo->id())));
        // A new Home reads the hand-overs back.
        view = makeView();
        QCOMPARE(view->stats().withClaude, 1);
        // Both hand-overs are remembered, although just one of them is counted above.
        QCOMPARE(view->briefsSent().size(), 2);
    }

    void copyDayConfirms()
    {
        addTodo(QStringLiteral("Reply to the landlord"), 0, QStringLiteral("ASSIST"));
        addTodo(QStringLiteral("Pay rent"), 0, QStringLiteral("YOU"), true);
        addTodo(QStringLiteral("Book the dentist"), 0, QStringLiteral("YOU"));
        auto view = makeView();
        HUDButton* copy = view->taskQueue()->copyButton();
        press(copy);
        // The done to-do is left out and the numbers close up, so the dentist becomes 2, not 3.
        // The start of the text is left unchecked.
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(
            QStringLiteral("plan.\n\n1. [ASSIST] Reply to the landlord\n2. [YOU] Book the dentist")));
        QCOMPARE(copy->text(), QStringLiteral("Copied"));
        QTRY_COMPARE_WITH_TIMEOUT(copy->text(), QStringLiteral("Copy day"), 3000);
        // Copying the day is not a hand-over of a brief, so no key may be stored.
        QVERIFY(UserDefaults::standard().stringList(TaskBrief::sentKey).isEmpty());
    }
};

QTEST_MAIN(TestCommandCentre)
#include "TestCommandCentre.moc"
