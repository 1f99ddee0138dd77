/*
 * Checks that the boot overlay types its script line by line and calls its completion callback
 * once, whether it runs to the end, is cut short by finishNow() or loses its window. All tests but
 * the last put a ManualClock in place of the scheduler: it queues the steps the overlay asks for,
 * and the test runs them by hand, so the outcome does not hang on real delays. The clock is made
 * before the overlay in each of them.
 */
#include "app/BootSequence.h"
#include "kit/HoloCore.h"
#include "tests/support/TestSupport.h"

#include <QPointer>
#include <QtTest>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Holds every wait the sequence asks for, to be run one at a time.
struct ManualClock {
    struct Wait {
        std::chrono::milliseconds delay;
        std::function<void()> step;
    };
    std::vector<Wait> pending;
    std::vector<std::chrono::milliseconds> delays;

    ManualClock()
    {
        // The scheduler is shared by all sequences and this lambda keeps `this`, so only one clock
        // can be in use at a time and it must stay where it is.
        BootSequence::setScheduler(
            [this](std::chrono::milliseconds delay, QObject*, std::function<void()> step) {
                delays.push_back(delay);
                pending.push_back({delay, std::move(step)});
            });
    }
    // A scheduler left behind would call into a destroyed clock; the last test also needs the real
    // timers back.
    ~ManualClock() { BootSequence::setScheduler(nullptr); }

    // Runs the oldest pending step, whatever its delay; false when there is none.
    bool advance()
    {
        if (pending.empty())
            return false;
        // The step leaves the queue before it runs, because it may ask for the next wait: that
        // push_back can reallocate the vector and destroy the function in the middle of its own
        // call.
        Wait wait = std::move(pending.front());
        pending.erase(pending.begin());
        wait.step();
        return true;
    }
};

} // namespace

class TestBootSequence : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void typesTheScriptThenCompletesOnce()
    {
        ManualClock clock;
        int done = 0;
        BootSequence boot([&] { ++done; });
        boot.resize(1440, 900);
        QVERIFY(clock.pending.empty()); // nothing runs before the overlay is shown
        boot.show();
        QCOMPARE(boot.core()->energy(), 0.6);
        QCOMPARE(boot.core()->size(), QSize(340, 340));
        const QStringList& script = BootSequence::script();
        QCOMPARE(script.size(), 5);
        QCOMPARE(script.last(), QStringLiteral("SYSTEMS ONLINE"));
        QCOMPARE(boot.progress(), 0.0);
        // Each step adds one line: after the first of five the progress is 1/5 = 0.2. The fifth
        // brings it to 1.0, yet the callback waits for a sixth step.
        for (int i = 0; i < script.size(); ++i) {
            QVERIFY(clock.advance());
            QCOMPARE(boot.lines(), script.mid(0, i + 1));
            QCOMPARE(boot.progress(), double(i + 1) / script.size());
            QCOMPARE(done, 0);
        }
        QVERIFY(clock.advance());
        QCOMPARE(done, 1);
        QVERIFY(boot.isDone());
        QVERIFY(!clock.advance());
        // One wait before each of the five lines and a longer one before completion: 5 x 320 + 450
        // = 2050 ms.
        const std::vector<std::chrono::milliseconds> expected{320ms, 320ms, 320ms, 320ms, 320ms, 450ms};
        QCOMPARE(clock.delays, expected);

        // Showing it again does not restart it.
        boot.hide();
        boot.show();
        QVERIFY(clock.pending.empty());
        QCOMPARE(done, 1);
    }

    void finishingEarlyShowsTheRestAndCompletesOnce()
    {
        ManualClock clock;
        int done = 0;
        BootSequence boot([&] { ++done; });
        boot.show();
        QVERIFY(clock.advance());
        QVERIFY(clock.advance());
        boot.finishNow();
        QCOMPARE(boot.lines(), BootSequence::script());
        QCOMPARE(boot.progress(), 1.0);
        QCOMPARE(done, 1);
        // The wait that was pending when it was cut short does nothing more.
        while (clock.advance()) {
        }
        boot.finishNow();
        QCOMPARE(boot.lines(), BootSequence::script());
        QCOMPARE(done, 1);
    }

    void closingTheWindowMidwayStillCompletesOnce_data()
    {
        QTest::addColumn<int>("linesShown");
        QTest::newRow("before the first line") << 0;
        QTest::newRow("after two lines") << 2;
    }
    void closingTheWindowMidwayStillCompletesOnce()
    {
        QFETCH(int, linesShown);
        ManualClock clock;
        int done = 0;
        QPointer<QWidget> window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(1440, 900);
        auto* boot = new BootSequence([&] { ++done; }, window);
        boot->resize(window->size());
        window->show();
        for (int i = 0; i < linesShown; ++i)
            QVERIFY(clock.advance());
        QCOMPARE(boot->lines().size(), linesShown);

        window->close();
        QCOMPARE(done, 1);
        // WA_DeleteOnClose deletes through deleteLater(), so the overlay can still be read here,
        // until the event loop turns.
        QCOMPARE(boot->lines(), BootSequence::script());
        QCOMPARE(boot->progress(), 1.0);
        QTRY_VERIFY(!window); // the window goes, and nothing completes a second time
        QCOMPARE(done, 1);
    }

    void minimisingDoesNotCutTheScriptShort()
    {
        ManualClock clock;
        int done = 0;
        QWidget window;
        BootSequence boot([&] { ++done; }, &window);
        window.show();
        window.showMinimized();
        QCOMPARE(done, 0);
        // The clock is never advanced, so the script could only be complete if minimising had
        // ended it as closing does.
        QVERIFY(boot.lines().size() < BootSequence::script().size());
    }

    void runsOnTheRealTimers()
    {
        int done = 0;
        BootSequence boot([&] { ++done; });
        boot.resize(800, 800);
        boot.show();
        // The waits add up to about two seconds; ten leave room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 10000);
        QCOMPARE(boot.lines(), BootSequence::script());
    }
};

QTEST_MAIN(TestBootSequence)
#include "TestBootSequence.moc"
