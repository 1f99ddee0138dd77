/*
 * Drives the talk overlay through a TalkRig, whose microphone, recognizer, clock and store the
 * tests control, and checks what the overlay shows against what ends up stored. A typical case
 * presses Space to start, feeds words with say(), presses Space again and then advances the clock
 * by MacRecorder::kCaptureTail, because the stop completes only after that wait. Slots ending in
 * _data supply the rows for the slot of the same name. Where storage itself is the point, the view
 * is dropped first and the sessions are fetched through reopen(), so that nothing still held in
 * memory can pass for a stored record.
 */
#include "dictation/RecordButton.h"
#include "dictation/RecorderTexts.h"
#include "dictation/TalkLook.h"
#include "dictation/TalkView.h"
#include "kit/HoloCore.h"
#include "kit/Theme.h"
#include "platform/store/StoreFaults.h"
#include "tests/dictation/TalkRig.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;
using State = MacRecorder::State;

namespace {

// Pattern for the statement faults below. The leading ^ ties it to the start of a statement, so
// the fault hits the insert of a session and leaves other statements working.
const char* kSessionInsert = "^INSERT INTO \"Session\"";

// QLabel paints plain text in the WindowText role, so this works as long as the label gets its
// colour through its palette.
QColor textColor(QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class TestTalkView : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test, so test mode is on before a rig exists.
    void initTestCase() { enterTestMode(); }

    // A negative elapsedMs stands for a recording that has not started. The 59.9 s row proves that
    // fractions are cut off, not rounded up to 01:00, and the last row (6000000 ms = 6000 s) that
    // minutes run past 99 without an hours field.
    void timerText_data()
    {
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("not started") << -1 << "00:00";
        QTest::newRow("59.9 s") << 59900 << "00:59";
        QTest::newRow("61 s") << 61000 << "01:01";
        QTest::newRow("100 minutes") << 6000000 << "100:00";
    }

    void timerText()
    {
        QFETCH(int, elapsedMs);
        QFETCH(QString, text);
        const QDateTime start(QDate(2026, 3, 14), QTime(9, 30));
        // For -1 the start is absent and the clamp below keeps "now" at 09:30:00. For 61000 the
        // start is 09:30:00 and "now" 09:31:01, which gives 01:01.
        const auto startedAt = elapsedMs < 0 ? std::nullopt : std::optional(start);
        QCOMPARE(TalkLook::timerText(startedAt, start.addMSecs(std::max(elapsedMs, 0))), text);
    }

    // The header and the stored session agree on the part of the day, which turns at 15:00.
    void partOfTheDay_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("typeRaw");
        // The two rows lie one second apart, so a turn that is off by even a second, or that
        // counts 15:00 itself as morning, fails one of them.
        QTest::newRow("14:59") << QTime(14, 59, 59) << "// MORNING SESSION"
                               << "morning";
        QTest::newRow("15:00") << QTime(15, 0) << "// EVENING SESSION"
                               << "evening";
    }

    void partOfTheDay()
    {
        QFETCH(QTime, time);
        QFETCH(QString, header);
        QFETCH(QString, typeRaw);
        // The overlay is not opened yet: the clock has to show the row's time before open(), or
        // the title would be made from another time.
        TalkRig rig(false);
        rig.time.setNow(QDateTime(QDate(2026, 3, 14), time));
        rig.open();
        QCOMPARE(rig.text("talkTitle"), header);
        // Called directly, without a recording, since only the time passed in matters here. The
        // kind is compared first because a failed QCOMPARE leaves the function, so the session
        // pointer is read only after a successful save.
        const auto outcome =
            TalkView::saveSession(rig.store.context(), QStringLiteral("words"), 3, rig.time.now());
        QCOMPARE(outcome.kind, TalkView::SaveOutcome::saved);
        QCOMPARE(outcome.session->typeRaw(), typeRaw);
    }

    // What the recording items show for each recorder state.
    void recordingItemsFollowTheRecorder_data()
    {
        QTest::addColumn<int>("recorderState");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("timerAccent");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("message");
        const QString idleHint =
            QStringLiteral("PRESS THE MIC OR SPACE TO START. TALK FOR AS LONG AS YOU LIKE.");
        QTest::newRow("idle") << int(State::idle) << "mic.fill" << false << idleHint << "";
        QTest::newRow("starting") << int(State::starting) << "mic.fill" << false << "STARTING. ONE MOMENT."
                                  << "";
        QTest::newRow("recording") << int(State::recording) << "stop.fill" << true
                                   << "TALKING. PRESS STOP WHEN YOU'RE DONE."
                                   << "";
        QTest::newRow("failed") << int(State::failed) << "mic.fill" << false << idleHint
                                << "No microphone is available.";
    }

    void recordingItemsFollowTheRecorder()
    {
        QFETCH(int, recorderState);
        QFETCH(QString, symbol);
        QFETCH(bool, timerAccent);
        QFETCH(QString, hint);
        QFETCH(QString, message);
        TalkRig rig;
        // Both settings must be in place before the key press, which is what starts the recorder.
        // Held access keeps it in the starting state; an input format with no channels makes the
        // start fail. The idle row presses nothing.
        rig.recorder().input->holdAccess = recorderState == State::starting;
        if (recorderState == State::failed)
            rig.recorder().input->format.channels = 0;
        if (recorderState != State::idle)
            rig.press(Qt::Key_Space);
        QCOMPARE(int(rig.view->recorder().state().kind), recorderState);
        // The same 61 s pass in each state, which shows that the timer counts only while
        // recording: 01:01 there, 00:00 in the other rows.
        rig.time.advance(61s);

        // The symbol is checked at both ends: in the look computed from the state and on the
        // button, so a button that missed a state change is caught.
        QCOMPARE(TalkLook::recording(rig.view->recorder().state()).symbol, symbol);
        QCOMPARE(rig.child<RecordButton>("recordButton")->symbol(), symbol);
        QCOMPARE(textColor(rig.child<QLabel>("timer")), timerAccent ? Theme::accent() : Theme::ink3());
        QCOMPARE(rig.text("timer"), recorderState == State::recording ? "01:01" : "00:00");
        QCOMPARE(rig.text("hint"), hint);
        QCOMPARE(rig.showing("message"), !message.isEmpty());
        QCOMPARE(rig.text("message"), message);
        QCOMPARE(rig.transcript(), QStringLiteral(" ")); // one line kept even when empty
    }

    // Space starts and stops; presses during the stop's wait and on the confirmation do nothing;
    // the words are stored once, as a session awaiting write-up.
    void dictationIsStoredOnce()
    {
        TalkRig rig;
        rig.press(Qt::Key_Space);
        QCOMPARE(rig.view->recorder().state(), State{State::recording});
        QVERIFY(rig.recorder().microphone->running);
        rig.time.advance(10s);
        rig.say(QStringLiteral("  hello  "));
        QCOMPARE(rig.transcript(), QStringLiteral("  hello  "));

        // Holds back the recognizer's end, so that the finishing state lasts beyond the capture
        // tail and can be examined before and after the microphone stops.
        rig.recorder().recognizer->finishOnEndAudio = false; // the last words take a while
        rig.press(Qt::Key_Space);
        QCOMPARE(rig.text("hint"), QStringLiteral("FINISHING. WRITING DOWN YOUR LAST WORDS."));
        rig.time.advance(MacRecorder::kCaptureTail);
        QVERIFY(!rig.recorder().microphone->running);
        QCOMPARE(rig.text("hint"), QStringLiteral("FINISHING. WRITING DOWN YOUR LAST WORDS."));
        // Neither the key nor the button may start a second recording or cut the wait short: the
        // start count stays at 1 and nothing is stored yet.
        rig.press(Qt::Key_Space); // while finishing
        rig.child<RecordButton>("recordButton")->click();
        QCOMPARE(rig.recorder().microphone->starts, 1);
        QVERIFY(rig.sessions().isEmpty());
        // Delivers by hand the end that was held back above. The dictation is complete only now,
        // and the save follows within this call, without the clock moving.
        ScriptedRecognizer::say(*rig.recorder().runs, {std::nullopt, true, std::nullopt, true});

        QVERIFY(rig.view->saved());
        QVERIFY(rig.showing("confirmation") && !rig.showing("recordControl"));
        QCOMPARE(rig.text("savedTitle"), QStringLiteral("SAVED"));
        QCOMPARE(rig.text("savedNote"), TalkLook::kSavedNote);
        rig.press(Qt::Key_Space);
        QCOMPARE(rig.recorder().microphone->starts, 1);
        // The clock has not moved since the save, so the stored date can be compared for equality.
        // It has to be read before the view goes and the store is reopened.
        const QDateTime savedAt = rig.time.now();

        // Read back from the file, as the next start of the program would.
        rig.view.reset();
        const QList<Session*> sessions = rig.store.reopen().fetch<Session>();
        QCOMPARE(sessions.size(), 1);
        const Session& session = *sessions.first();
        QVERIFY(!session.id().isNull());
        QCOMPARE(session.date(), savedAt);
        QCOMPARE(session.typeRaw(), QStringLiteral("morning"));
        QCOMPARE(session.audioFileName(), std::nullopt);
        // The 10 s advanced while talking plus the capture tail, which supplies the other 0.9 s:
        // sound is still taken in during the tail, so it counts towards the duration.
        QCOMPARE(session.duration(), 10.9);
        // The overlay showed the words with their outer spaces; the stored transcript and its
        // segment have them trimmed.
        QCOMPARE(session.transcript(), QStringLiteral("hello"));
        QCOMPARE(session.segments().size(), 1);
        // The whole dictation becomes one segment from 0.0 with the same trimmed text, no word
        // timings and an id of its own, different from the session's.
        const SessionSegment segment = session.segments().first();
        QCOMPARE(segment.mode, SegmentMode::Think);
        QCOMPARE(segment.start, 0.0);
        QCOMPARE(segment.text, QStringLiteral("hello"));
        QVERIFY(segment.words.isEmpty());
        QVERIFY(segment.id != session.id());
        QVERIFY(session.digInQuestions().isEmpty());
        QCOMPARE(session.statusRaw(), QStringLiteral("awaitingProcessing"));
        QCOMPARE(session.lastError(), std::nullopt);
        QVERIFY(!session.entry());
        QCOMPARE(session.gratitudeStatusRaw(), std::nullopt);
        QCOMPARE(session.behaviourTaggedAt(), std::nullopt);
    }

    // A microphone that stops mid-recording ends it: what was heard is stored as a stop would store
    // it, lasting until the sound stopped; the recording items stay with why under the hint and the
    // word that the text is kept, and the next press starts afresh. Nothing heard stores nothing.
    void microphoneStopsMidRecording_data()
    {
        QTest::addColumn<QString>("heard");
        QTest::newRow("words heard") << QStringLiteral("hello there");
        QTest::newRow("nothing heard") << QString();
    }

    void microphoneStopsMidRecording()
    {
        QFETCH(QString, heard);
        TalkRig rig;
        rig.press(Qt::Key_Space);
        rig.time.advance(7s);
        rig.say(heard);
        const QString why = QStringLiteral("The audio device stopped working.");
        // The input ends the capture itself, with no stop pressed. The clock is not advanced
        // afterwards, so the save has to happen at once, without a capture tail.
        rig.recorder().input->endCapture(why);
        const QString message = RecorderTexts::microphoneStopped(why);
        // The recorder's state carries only the reason. That the text was kept is added by the
        // overlay to its label, which is why the label is compared separately in each branch
        // below.
        QCOMPARE(rig.view->recorder().state(), State::failedWith(message));
        QVERIFY(!rig.view->saved());
        QVERIFY(rig.showing("recordControl") && rig.showing("message") && !rig.showing("confirmation"));
        QCOMPARE(rig.text("hint"), TalkLook::kIdleHint.toUpper());
        QCOMPARE(rig.text("timer"), QStringLiteral("00:00"));
        const QList<Session*> sessions = rig.sessions();
        if (heard.isEmpty()) {
            QVERIFY(sessions.isEmpty());
            QCOMPARE(rig.text("message"), message);
        } else {
            QCOMPARE(sessions.size(), 1);
            QCOMPARE(sessions.first()->transcript(), heard);
            // Exactly the 7 s until the sound ended. A normal stop would have added the capture
            // tail, as in dictationIsStoredOnce().
            QCOMPARE(sessions.first()->duration(), 7.0);
            QCOMPARE(rig.text("message"), message + u' ' + TalkLook::kKeptBeforeLoss);
        }

        // A failed state must not block the next recording: the press clears the message and
        // starts the microphone a second time.
        rig.press(Qt::Key_Space);
        QCOMPARE(rig.view->recorder().state(), State{State::recording});
        QVERIFY(!rig.showing("message"));
        QCOMPARE(rig.recorder().microphone->starts, 2);
    }

    // Three spaces trim to nothing, so the stop ends in the idle state with the recording items
    // showing, and not in the confirmation. The tail has to pass first, or the checks would run
    // before the stop is complete.
    void blankDictationStoresNothing()
    {
        TalkRig rig;
        rig.press(Qt::Key_Space);
        rig.say(QStringLiteral("   "));
        rig.press(Qt::Key_Space);
        rig.time.advance(MacRecorder::kCaptureTail);
        QVERIFY(rig.sessions().isEmpty());
        QVERIFY(!rig.view->saved());
        QVERIFY(rig.showing("recordControl") && !rig.showing("confirmation"));
        QCOMPARE(rig.view->recorder().state(), State{State::idle});
        QCOMPARE(rig.text("timer"), QStringLiteral("00:00"));
        QCOMPARE(rig.text("hint"), TalkLook::kIdleHint.toUpper());
    }

    void closingDiscardsARecording_data()
    {
        // The overlay can be closed by its own key or by other code clearing the talking flag in
        // the shared state; both ways must end the recording alike.
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("talking cleared elsewhere") << false;
    }

    void closingDiscardsARecording()
    {
        QFETCH(bool, escape);
        TalkRig rig;
        rig.press(Qt::Key_Space);
        rig.say(QStringLiteral("not to be kept"));
        if (escape)
            rig.press(Qt::Key_Escape);
        else
            rig.state.setTalking(false);
        QVERIFY(!rig.state.talking());
        // Checked before the clock moves: closing releases the microphone at once, both the
        // running capture and the tap, and does not wait for a capture tail.
        QVERIFY(!rig.recorder().microphone->running && !rig.recorder().microphone->tapped);
        QCOMPARE(rig.view->recorder().state(), State{State::idle});
        rig.view.reset();
        // Five seconds are well past the capture tail, so a save left waiting on a timer would
        // have run by now and shown up in the sessions.
        rig.time.advance(5s);
        QVERIFY(rig.sessions().isEmpty());
    }

    // A stop already pressed still stores the dictation when the overlay closes during its wait.
    void closeDuringTheWaitStillStores()
    {
        TalkRig rig;
        rig.press(Qt::Key_Space);
        rig.say(QStringLiteral("keep these words"), true);
        // This second press is what separates the case from closingDiscardsARecording(): once a
        // stop is asked for, closing no longer discards the words.
        rig.press(Qt::Key_Space);
        rig.click("closeButton");
        QVERIFY(!rig.state.talking());
        rig.view.reset(); // the root deletes the overlay once it faded
        // The save runs within this advance, when the view is already deleted, so the code that
        // finishes a stop must not reach through the view.
        rig.time.advance(MacRecorder::kCaptureTail);
        const QList<Session*> sessions = rig.store.reopen().fetch<Session>();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first()->transcript(), QStringLiteral("keep these words"));
    }

    // A failed save says so, keeps the words and offers another try; SAVED shows only once it worked.
    void failedSaveCanBeTriedAgain()
    {
        TalkRig rig;
        rig.press(Qt::Key_Space);
        rig.say(QStringLiteral("words worth keeping"));
        rig.press(Qt::Key_Space);
        {
            // The fault lasts until the closing brace, so it covers the first save and the first
            // retry but not the second one.
            store::ScopedStatementFault fault(kSessionInsert, 13 /* SQLITE_FULL */);
            rig.time.advance(MacRecorder::kCaptureTail);
            QVERIFY(!rig.view->saved());
            QVERIFY(!rig.showing("confirmation"));
            QVERIFY(rig.showing("message") && rig.showing("tryAgainButton"));
            QVERIFY(rig.text("message").startsWith(TalkLook::kSaveFailed));
            // Longer than the fixed sentence alone, so the message must also carry more after it.
            QVERIFY(rig.text("message").size() > TalkLook::kSaveFailed.size());
            QCOMPARE(rig.transcript(), QStringLiteral("words worth keeping"));
            rig.click("copyButton");
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("words worth keeping"));

            // A retry that fails again must leave the overlay where it was, with the words still
            // held for another try.
            rig.click("tryAgainButton");
            QVERIFY(!rig.view->saved());
            rig.press(Qt::Key_Space); // no new recording over unsaved words
            QCOMPARE(rig.recorder().microphone->starts, 1);
        }
        rig.click("tryAgainButton");
        QVERIFY(rig.view->saved());
        rig.view.reset();
        // Two failed attempts came before the good one, yet one record is stored: a retry must not
        // leave an extra session waiting in the context.
        QCOMPARE(rig.store.reopen().fetch<Session>().size(), 1);
    }

    // Closing after a failed save withdraws the record, so it cannot fail later saves.
    void closeAfterAFailedSaveWithdrawsIt()
    {
        TalkRig rig;
        rig.press(Qt::Key_Space);
        rig.say(QStringLiteral("lost words"));
        rig.press(Qt::Key_Space);
        {
            // The fault is gone before the overlay closes, so a save would succeed from then on.
            // That makes the empty list below the result of the withdrawal and not of the fault.
            store::ScopedStatementFault fault(kSessionInsert);
            rig.time.advance(MacRecorder::kCaptureTail);
        }
        QVERIFY(rig.showing("tryAgainButton"));
        rig.click("closeButton");
        rig.view.reset();
        QVERIFY(rig.sessions().isEmpty());
        // The same context that saw the failed save now stores another session. Had the failed one
        // still been pending, this save would write it too and two sessions would come back
        // instead of one.
        store::Context& context = rig.store.context();
        context.insert(new Session(QUuid::createUuid(), rig.time.now(), QStringLiteral("evening"),
                                   std::nullopt, 1, QStringLiteral("phone's own"), {}, {},
                                   QStringLiteral("processed")));
        context.save();
        const QList<Session*> stored = rig.store.reopen().fetch<Session>();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()->transcript(), QStringLiteral("phone's own"));
    }

    // With the overlay gone, a failed save is reported in the notice banner.
    void failureAfterCloseReachesTheBanner()
    {
        TalkRig rig;
        rig.press(Qt::Key_Space);
        rig.say(QStringLiteral("late words"));
        rig.press(Qt::Key_Space);
        // The stop was pressed before Escape, so the save still goes ahead, and by the time it
        // fails there is no overlay left to show the message or offer a retry.
        rig.press(Qt::Key_Escape);
        rig.view.reset();
        {
            store::ScopedStatementFault fault(kSessionInsert);
            rig.time.advance(MacRecorder::kCaptureTail);
        }
        QVERIFY(rig.state.notice().has_value());
        QVERIFY(rig.state.notice()->startsWith(TalkLook::kSaveFailed));
        // With nobody left to press try again, the record has to be withdrawn at once; otherwise
        // it would stay pending and go along with the next save of this context.
        QVERIFY(!rig.store.context().hasChanges());
    }

    // Pictures for people to look at.
    void pictures()
    {
        const QString platform = QGuiApplication::platformName();
        // The platform name keeps pictures from different platforms apart, as in
        // talk-idle-offscreen.png. A failing QVERIFY returns from this lambda only: the test
        // counts as failed, but the remaining pictures are still made.
        const auto save = [&](TalkRig& rig, const QString& name) {
            QVERIFY(
                rig.view->grab().save(testOutputPath(QStringLiteral("talk-%1-%2.png").arg(name, platform))));
        };
        {
            TalkRig rig;
            rig.view->findChild<HoloCore*>()->setReduceMotion(true);
            save(rig, QStringLiteral("idle"));
        }
        // Other platforms get the idle picture alone; the rest, with the scroll checks among them,
        // runs on the offscreen platform.
        if (platform != QLatin1String("offscreen"))
            return;
        {
            TalkRig rig;
            rig.press(Qt::Key_Space);
            rig.time.advance(83s);
            // The recorder reports eight times the value sent, so 0.6 / 8 reads back as a level of
            // 0.6. The check below allows a small difference because these are floats.
            rig.recorder().input->send(0.6f / 8);
            QString words;
            // Each call passes the whole text so far, not just the new part. Fourteen rounds make
            // it longer than the transcript field can show at once.
            for (int i = 0; i < 14; ++i) {
                words += QStringLiteral(
                    "this morning I walked along the river and thought about the garden fence ");
                rig.say(words);
            }
            QVERIFY(std::abs(rig.view->recorder().level() - 0.6f) < 1e-3f);
            QScrollBar* bar = rig.child<QTextEdit>("transcript")->verticalScrollBar();
            // Needed before the next check: with nothing to scroll, value and maximum would both
            // be 0 and the comparison would prove nothing.
            QVERIFY(bar->maximum() > 0);
            QCOMPARE(bar->value(), bar->maximum());
            save(rig, QStringLiteral("recording"));
        }
        {
            TalkRig rig;
            rig.recorder().input->format.channels = 0;
            rig.press(Qt::Key_Space);
            save(rig, QStringLiteral("failed"));
        }
        {
            TalkRig rig;
            rig.press(Qt::Key_Space);
            rig.say(QStringLiteral("I finished the garden fence with my father"));
            rig.press(Qt::Key_Space);
            rig.time.advance(MacRecorder::kCaptureTail);
            save(rig, QStringLiteral("saved"));
        }
        {
            TalkRig rig;
            rig.press(Qt::Key_Space);
            rig.say(QStringLiteral("please remember to call my sister tomorrow morning"));
            rig.press(Qt::Key_Space);
            // Lives to the end of the block, so the insert still fails during the advance, and the
            // picture shows the message and the retry.
            store::ScopedStatementFault fault(kSessionInsert, 13);
            rig.time.advance(MacRecorder::kCaptureTail);
            save(rig, QStringLiteral("save-failed"));
        }
    }
};

// Supplies main() with the application object that the widgets need. The .moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTalkView)
#include "TestTalkView.moc"
