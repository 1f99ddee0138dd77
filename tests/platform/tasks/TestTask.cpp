/*
 * Checks that work given to Task::run runs on another thread and its result reaches the receiver's
 * thread, and that nothing is delivered once the receiver is gone, the task is cancelled or the
 * work throws. The work writes to the test's locals by reference, so the tests of stopped or
 * failed work wait with Task::waitForAll before those locals go. A delivery needs a running event
 * loop, which QTRY_COMPARE and qWait provide. The last two tests time sleepFor, the wait that a
 * stop request cuts short.
 */
#include "platform/tasks/Task.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <stdexcept>

using namespace std::chrono_literals;

class TestTask : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void resultReachesReceiverOnMainThread()
    {
        QObject receiver;
        QThread* workerThread = nullptr;
        QThread* deliveryThread = nullptr;
        int result = 0;
        Task task = Task::run(
            &receiver,
            [&](std::stop_token) {
                workerThread = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                deliveryThread = QThread::currentThread();
                result = value;
            });
        // The value arrives only because this macro keeps running the event loop; deliveryThread
        // is written before result, so both are set once it passes.
        QTRY_COMPARE(result, 42);
        QVERIFY(workerThread != QThread::currentThread());
        QCOMPARE(deliveryThread, QThread::currentThread());
        QVERIFY(!task.isActive());
    }

    void destroyedReceiverGetsNothing()
    {
        bool delivered = false;
        std::atomic<bool> release{false};
        // Declared outside the inner block so that only the receiver dies there; destroying the
        // handle would stop the work as well.
        Task task;
        {
            QObject receiver;
            task = Task::run(
                &receiver,
                [&](std::stop_token) {
                    // Holds the work back until the receiver is destroyed, so that its result is
                    // sure to come too late.
                    while (!release)
                        std::this_thread::sleep_for(1ms);
                    return QStringLiteral("late");
                },
                [&](const QString&) { delivered = true; });
        }
        release = true;
        QVERIFY(Task::waitForAll(5s));
        QTest::qWait(50); // let the queued delivery run, if one were (wrongly) queued
        QVERIFY(!delivered);
    }

    void cancelledTaskDeliversNothing()
    {
        QObject receiver;
        bool delivered = false;
        std::atomic<bool> sawStop{false};
        Task task = Task::run(
            &receiver,
            [&](std::stop_token token) {
                // sleepFor returns false when it is stopped early, so a cancel makes this true; a
                // full 10 s sleep would outlast the 5 s wait below.
                sawStop = !sleepFor(token, 10s);
                return 1;
            },
            [&](int) { delivered = true; });
        task.cancel();
        QVERIFY(Task::waitForAll(5s));
        QTest::qWait(50);
        QVERIFY(sawStop);
        QVERIFY(!delivered);
    }

    // Without the catch, the exception would end the whole process on its worker thread.
    void throwingWorkDeliversNothing_data()
    {
        QTest::addColumn<bool>("withReceiver");
        QTest::addColumn<bool>("standardException");
        QTest::addColumn<QString>("logged");
        QTest::newRow("result, std::exception")
            << true << true << QStringLiteral(".*failed and delivers nothing: disk on fire");
        QTest::newRow("result, anything thrown") << true << false << QStringLiteral(".*unknown exception.*");
        QTest::newRow("no result, std::exception")
            << false << true << QStringLiteral(".*failed and delivers nothing: disk on fire");
    }

    void throwingWorkDeliversNothing()
    {
        QFETCH(bool, withReceiver);
        QFETCH(bool, standardException);
        QFETCH(QString, logged);
        // Must be set before the work starts, since the warning can come at once; QtTest also
        // fails the row if no such message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        auto work = [standardException](std::stop_token) -> int {
            if (standardException)
                throw std::runtime_error("disk on fire");
            throw 7;
        };
        QObject receiver;
        bool delivered = false;
        // The second form wraps the work to drop its int, which gives a task with no result to
        // deliver.
        Task task = withReceiver ? Task::run(&receiver, work, [&](int) { delivered = true; })
                                 : Task::run([work](std::stop_token token) { work(token); });
        QVERIFY(Task::waitForAll(5s));
        QTest::qWait(50); // let the queued delivery run, if one were (wrongly) queued
        QVERIFY(!delivered);
        QVERIFY(!task.isActive());
    }

    void destroyingTheHandleStopsTheWork()
    {
        std::atomic<bool> sawStop{false};
        {
            // The handle dies at the closing brace, and that alone must request the stop.
            Task task = Task::run([&](std::stop_token token) { sawStop = !sleepFor(token, 10s); });
        }
        QVERIFY(Task::waitForAll(5s));
        QVERIFY(sawStop);
    }

    void cancelledWaitReturnsQuickly()
    {
        std::stop_source source;
        std::atomic<qint64> wokeAfterMs{-1};
        QElapsedTimer clock;
        clock.start();
        std::thread sleeper([&] {
            sleepFor(source.get_token(), 60s);
            wokeAfterMs = clock.elapsed();
        });
        std::this_thread::sleep_for(20ms);
        // Read before the stop is requested, so the difference covers the whole wake-up: cancelled
        // at 21 and awake at 23 gives 2 ms, under the limit of 50.
        const qint64 cancelledAt = clock.elapsed();
        source.request_stop();
        sleeper.join();
        QVERIFY2(wokeAfterMs - cancelledAt < 50, qPrintable(QString::number(wokeAfterMs - cancelledAt)));
    }

    void uncancelledWaitRunsItsLength()
    {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(sleepFor(std::stop_token{}, 30ms));
        QVERIFY(clock.elapsed() >= 30);
    }
};

QTEST_GUILESS_MAIN(TestTask)
#include "TestTask.moc"
