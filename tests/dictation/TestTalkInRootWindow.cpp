/*
 * Drives the talk overlay by key presses inside root windows and checks what its recorder, labels
 * and shared state then show. The first test swaps in an overlay factory with fake audio,
 * recogniser and clock, so two windows can compete for the microphone without a sound device. The
 * second goes through the standard content and a private sound server, from application start to a
 * running recording. Both depend on the process-wide RootContent, which has to be set before the
 * windows that use it are made.
 */
#include "app/BootSequence.h"
#include "app/MacRootView.h"
#include "app/QuorvelMacApp.h"
#include "app/RootContent.h"
#include "app/storage/StoreOpening.h"
#include "dictation/RecorderTexts.h"
#include "dictation/TalkView.h"
#include "state/MacAppState.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/dictation/FakeAudioInput.h"
#include "tests/dictation/FakeDictationClock.h"
#include "tests/dictation/ScriptedRecognizer.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using State = MacRecorder::State;

// The talk overlay in the root window it plugs into.
class TestTalkInRootWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    // Two windows on one state both show the overlay; one records, the other says why it cannot,
    // and closing from either window stops the microphone.
    void twoWindowsOneMicrophone()
    {
        RootWindowFixture fixture;
        FakeDictationClock time;
        // Each fake input's log is kept here in creation order, so the test can still read whether
        // a microphone runs after its input has moved into a recorder.
        std::vector<std::shared_ptr<FakeAudioInput::Log>> microphones;
        RootContent::shared().talk = [&](const RootEnvironment& environment, QWidget* parent) {
            const auto factory = [&] {
                auto input = std::make_unique<FakeAudioInput>();
                microphones.push_back(input->log());
                return std::make_shared<MacRecorder>(
                    RecorderLayers{std::move(input), std::make_unique<ScriptedRecognizer>()}, time.clock());
            };
            return new TalkView(environment.context, environment.state, factory, time.clock(), parent);
        };
        auto first = fixture.bootedWindow();
        auto second = fixture.bootedWindow();
        QVERIFY(first && second);
        fixture.state.setTalking(true);
        auto* firstTalk = qobject_cast<TalkView*>(first->talkContent());
        auto* secondTalk = qobject_cast<TalkView*>(second->talkContent());
        QVERIFY(firstTalk && secondTalk);

        QTest::keyClick(firstTalk, Qt::Key_Space);
        // The order of the presses decides the outcome: the first window already holds the
        // microphone, so the second press must end in a failed state carrying the text its label
        // shows.
        QTest::keyClick(secondTalk, Qt::Key_Space);
        QCOMPARE(firstTalk->recorder().state(), State{State::recording});
        QCOMPARE(secondTalk->recorder().state(), State::failedWith(RecorderTexts::alreadyRunning()));
        QCOMPARE(secondTalk->findChild<QLabel*>(QStringLiteral("message"))->text(),
                 RecorderTexts::alreadyRunning());
        QVERIFY(microphones.at(0)->running);

        // Escape goes to the window that is not recording. It clears the talking flag both windows
        // share, and that must also stop the first window's microphone.
        QTest::keyClick(secondTalk, Qt::Key_Escape);
        QVERIFY(!fixture.state.talking());
        QVERIFY(!microphones.at(0)->running);
    }

    // Started before the sound server, the real overlay in the real window says so under the idle
    // hint; once a server is there, the same overlay records at the next press.
    void microphoneOnceTheServerIsThere()
    {
        PrivatePulseServer server; // not started yet
        // Drops the requested delay but still runs each boot step from the event loop, tied to its
        // context, so a step whose context is destroyed first never runs.
        BootSequence::setScheduler(
            [](std::chrono::milliseconds, QObject* context, std::function<void()> step) {
                QTimer::singleShot(0, context, std::move(step));
            });
        // Puts the real overlay back in place of the fake factory, which captures locals of the
        // other test.
        RootContent::shared() = RootContent::standard();
        QTemporaryDir lockFolder;
        StoreOpening opening;
        opening.arguments = {QStringLiteral("quorvel")};
        QuorvelMacApp app([&]() -> store::Container& { return opening.open(); }, lockFolder.path());
        QMainWindow* window = app.newWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The window follows the store from right after its first frame.
        QTRY_VERIFY(qobject_cast<MacRootView*>(window->centralWidget()));
        auto* root = qobject_cast<MacRootView*>(window->centralWidget());
        QTRY_VERIFY(root->booted() && !root->bootSequence());

        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        auto* talk = qobject_cast<TalkView*>(root->talkContent());
        QVERIFY(talk);
        QCOMPARE(QApplication::focusWidget(), talk);
        // Keys go to whichever widget has focus, not straight to the overlay, so this also proves
        // that opening it by shortcut is enough to type into it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        auto* message = talk->findChild<QLabel*>(QStringLiteral("message"));
        QTRY_COMPARE_WITH_TIMEOUT(message->text(),
                                  RecorderTexts::couldNotStart(QStringLiteral("No sound server is running.")),
                                  10000);
        QVERIFY(message->isVisible());
        auto* hint = talk->findChild<QLabel*>(QStringLiteral("hint"));
        QVERIFY(hint->isVisible() && hint->geometry().bottom() < message->geometry().top());

        QVERIFY(server.start());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Reads the same overlay pointer as before the server started, so recovery without
        // reopening is what passes here.
        QTRY_COMPARE_WITH_TIMEOUT(talk->recorder().state(), State{State::recording}, 10000);
        QVERIFY(!message->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The scheduler is static and outlasts this test, so the replacement is taken out again.
        BootSequence::setScheduler(nullptr);
    }
};

// Widgets, focus and key events need a QApplication, which this macro creates.
QTEST_MAIN(TestTalkInRootWindow)
#include "TestTalkInRootWindow.moc"
