/*
 * Runs an OwnerSorting against a fake local server and checks when it sends requests, when it
 * drops them and when it reports a finished run. Each test gets a new AssistantTestEnvironment and
 * two to-dos, which the sorter reads through the callback given to its constructor. Setting a key
 * starts the work, the event loop carries it on, and the tests watch it through the server's
 * request list and the runFinished signal. The cancelling tests rely on a reply that takes longer
 * than any wait here, so they pass only if the request is really cut.
 */
#include "features/MacAICache.h"
#include "model/TodoItem.h"
#include "screens/OwnerSorting.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/fakes/TestAccount.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

const QByteArray kMessages = "/v1/messages";

std::unique_ptr<TodoItem> makeTodo(const QString& title)
{
    return std::make_unique<TodoItem>(QUuid::createUuid(), title, TodoSource::Typed,
                                      QDateTime::currentDateTime(), QDateTime::currentDateTime(), 0);
}

FakeServer::Reply stalled()
{
    auto reply = FakeServer::messagesReply(QStringLiteral(R"({"items":[]})"));
    // Longer than the 5 and 10 second waits in the tests: a worker that sat out this delay would
    // make waitForAll time out.
    reply.delay = std::chrono::seconds(30);
    return reply;
}

} // namespace

// The owner sorter against the loopback provider.
class TestOwnerSorting : public QObject {
    Q_OBJECT

    std::unique_ptr<AssistantTestEnvironment> m_environment;
    std::vector<std::unique_ptr<TodoItem>> m_todos;

    // Hands out raw pointers that m_todos still owns, so they hold only until init clears the
    // vector for the next test.
    QList<TodoItem*> todos() const
    {
        QList<TodoItem*> list;
        for (const auto& todo : m_todos)
            list.append(todo.get());
        return list;
    }

private slots:
    void initTestCase() { enterTestMode(); }

    void init()
    {
        m_environment = std::make_unique<AssistantTestEnvironment>();
        TestAccount::useOwnKey();
        // The cache is shared by the whole process, so owners left by an earlier test have to go
        // first.
        MacAICache::shared().setOwners({});
        m_todos.clear();
        m_todos.push_back(makeTodo(QStringLiteral("Call the plumber")));
        m_todos.push_back(makeTodo(QStringLiteral("Draft the talk")));
    }

    void cleanup()
    {
        // Workers may still be talking to the server, so they must end before the environment that
        // holds it is destroyed.
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        m_environment.reset();
    }

    void aBurstOfKeysSendsOneRequest()
    {
        m_environment->server().setDefault(kMessages,
                                           FakeServer::messagesReply(QStringLiteral(R"({"items":[]})")));
        OwnerSorting sorting([this] { return todos(); });
        QSignalSpy finished(&sorting, &OwnerSorting::runFinished);
        // The three keys are set without returning to the event loop, so they fall within one
        // debounce and only one run follows.
        sorting.setKey({m_todos[0]->id()});
        sorting.setKey({m_todos[0]->id(), m_todos[1]->id()});
        sorting.setKey({m_todos[1]->id()});
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(m_environment->server().requests(kMessages).size(), 1);
        // The request carries what the space wants sorted, not the key.
        const QByteArray body = m_environment->server().requests(kMessages).first().body;
        QVERIFY(body.contains("Call the plumber"));
        QVERIFY(body.contains("Draft the talk"));

        sorting.setKey({m_todos[1]->id()}); // unchanged: nothing more
        // Twice the debounce leaves time for a wrongly scheduled run to send, so an unchanged
        // count means that none was started.
        QTest::qWait(int(OwnerSorting::debounce.count()) * 2);
        QCOMPARE(m_environment->server().requests(kMessages).size(), 1);
    }

    void aNewKeyCutsTheStalledRequest()
    {
        // The first request meets the stalled reply and the one after it gets the default, so the
        // second run can finish at once.
        m_environment->server().enqueue(kMessages, stalled());
        m_environment->server().setDefault(kMessages,
                                           FakeServer::messagesReply(QStringLiteral(R"({"items":[]})")));
        OwnerSorting sorting([this] { return todos(); });
        QSignalSpy finished(&sorting, &OwnerSorting::runFinished);
        sorting.setKey({m_todos[0]->id()});
        QTRY_COMPARE(m_environment->server().requests(kMessages).size(), 1);
        QTRY_VERIFY(sorting.isRunning());

        // An empty key differs from the one before and so replaces the run. The stalled run counts
        // as stopped right away, before its worker has returned.
        sorting.setKey({});
        QVERIFY(!sorting.isRunning());
        QVERIFY(Task::waitForAll(std::chrono::seconds(5))); // the stalled worker returned
        QTRY_COMPARE(finished.count(), 1);
        // One request was cut and one was answered, yet only one finish was reported.
        QCOMPARE(m_environment->server().requests(kMessages).size(), 2);
    }

    void destroyingCutsTheRequest()
    {
        m_environment->server().setDefault(kMessages, stalled());
        auto sorting = std::make_unique<OwnerSorting>([this] { return todos(); });
        sorting->setKey({m_todos[0]->id()});
        QTRY_COMPARE(m_environment->server().requests(kMessages).size(), 1);
        // The request has reached the server by now, so the sorter is destroyed in the middle of
        // it. The worker must then return well before the 30 second reply.
        sorting.reset();
        QVERIFY(Task::waitForAll(std::chrono::seconds(5)));
    }

    void unavailableSendsNothing()
    {
        TestAccount::forget();
        OwnerSorting sorting([this] { return todos(); });
        QSignalSpy finished(&sorting, &OwnerSorting::runFinished);
        sorting.setKey({m_todos[0]->id()});
        // The run still reports its end when nothing can be sent, which gives the test a point at
        // which to look at the server.
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(m_environment->server().requests().isEmpty());
    }
};

QTEST_MAIN(TestOwnerSorting)
#include "TestOwnerSorting.moc"
