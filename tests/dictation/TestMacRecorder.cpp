#include "dictation/MacRecorder.h"
#include "dictation/RecorderTexts.h"
#include "platform/speech/AudioConverter.h"
#include "platform/speech/Microphone.h"
#include "tests/dictation/RecorderRig.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using State = MacRecorder::State;

Q_DECLARE_METATYPE(std::vector<float>)

class TestMacRecorder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void bufferLevel_data()
    {
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<std::vector<float>>("samples");
        QTest::addColumn<float>("level");
        QTest::newRow("no float data") << false << std::vector<float>(2048, 0.5f) << 0.0f;
        QTest::newRow("no frames") << true << std::vector<float>() << 0.0f;
        QTest::newRow("all 0.05") << true << std::vector<float>(2048, 0.05f) << 0.4f;
        QTest::newRow("all 0.2, capped") << true << std::vector<float>(2048, 0.2f) << 1.0f;
        std::vector<float> alternating(2048);
        for (std::size_t i = 0; i < alternating.size(); ++i)
            alternating[i] = i % 2 ? 0.125f : -0.125f;
        QTest::newRow("RMS 0.125") << true << alternating << 1.0f;
        QTest::newRow("silence") << true << std::vector<float>(2048, 0.0f) << 0.0f;
    }

    void bufferLevel()
    {
        QFETCH(bool, hasData);
        QFETCH(std::vector<float>, samples);
        QFETCH(float, level);
        const float measured = MacRecorder::bufferLevel(hasData ? samples.data() : nullptr, samples.size());
        QVERIFY2(std::abs(measured - level) < 1e-5f, qPrintable(QString::number(measured)));
    }

    // 16-bit capture measures as the same sound in float does.
    void bufferLevelOfSixteenBitCapture()
    {
        const int16_t sample = int16_t(0.05 * 32768);
        std::vector<int16_t> frames(2048, sample);
        AudioConverter converter({16000, 1, AudioFormat::Sample::int16});
        const AudioBuffer buffer =
            converter.convert(reinterpret_cast<const char*>(frames.data()), frames.size());
        const float level = MacRecorder::bufferLevel(buffer.channel0.data(), buffer.channel0.size());
        QVERIFY2(std::abs(level - 0.4f) < 1e-3f, qPrintable(QString::number(level)));
    }

    void commitAndTranscript_data()
    {
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("partial");
        QTest::addColumn<QString>("afterCommit");
        QTest::addColumn<QString>("transcript");
        QTest::newRow("trimmed, one space apart") << "Good morning."
                                                  << " hello world\n"
                                                  << "Good morning. hello world"
                                                  << "Good morning.  hello world\n";
        QTest::newRow("spaces only") << "Good morning."
                                     << "   "
                                     << "Good morning."
                                     << "Good morning.    ";
        QTest::newRow("first words") << ""
                                     << " hello "
                                     << "hello"
                                     << " hello ";
        QTest::newRow("both") << "A"
                              << "b"
                              << "A b"
                              << "A b";
        QTest::newRow("no partial") << "A"
                                    << ""
                                    << "A"
                                    << "A";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("leading spaces joined as they are") << "A"
                                                           << "  b"
                                                           << "A b"
                                                           << "A   b";
    }

    void commitAndTranscript()
    {
        QFETCH(QString, committed);
        QFETCH(QString, partial);
        QFETCH(QString, afterCommit);
        QFETCH(QString, transcript);
        QCOMPARE(MacRecorder::commitPartial(committed, partial), afterCommit);
        QCOMPARE(MacRecorder::transcript(committed, partial), transcript);
    }

    void startFailures_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("recognizerReady");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("tapInstalls");
        QTest::newRow("microphone refused")
            << false << true << 1 << "" << RecorderTexts::microphoneRefused() << 0;
        QTest::newRow("no recogniser") << true << false << 1 << "" << RecorderTexts::speechUnavailable() << 0;
        QTest::newRow("no channels") << true << true << 0 << ""
                                     << "No microphone is available." << 0;
        QTest::newRow("start error") << true << true << 1 << "The audio device could not be opened."
                                     << "Couldn't start the microphone: The audio device could not be opened."
                                     << 1;
    }

    void startFailures()
    {
        QFETCH(bool, granted);
        QFETCH(bool, recognizerReady);
        QFETCH(int, channels);
        QFETCH(QString, startError);
        QFETCH(QString, message);
        QFETCH(int, tapInstalls);
        RecorderRig rig;
        rig.input->granted = granted;
        rig.recognizer->ready = recognizerReady;
        rig.input->format.channels = channels;
        rig.input->startError = startError;

        rig.recorder->start();
        QCOMPARE(rig.recorder->state(), State::failedWith(message));
        QCOMPARE(rig.microphone->tapInstalls, tapInstalls);
        QVERIFY(!rig.microphone->tapped); // an installed tap was removed again
        QVERIFY(!rig.microphone->running);
        QVERIFY(!rig.recorder->startedAt());
        QVERIFY(rig.runs->runs.empty());

        // Trying again asks again, and clears the message while it does.
        rig.input->holdAccess = true;
        rig.recorder->start();
        QCOMPARE(rig.recorder->state(), State{State::starting});
        QCOMPARE(rig.microphone->accessRequests, 2);
    }

    // A run ends at a final result or an error; its text is committed and exactly one new run
    // starts: at once after a final, after a short pause after an error.
    void runsFollowOneAnother_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("final") << false << 0;
        QTest::newRow("error") << true << int(MacRecorder::kRetryAfterError.count());
    }

    void runsFollowOneAnother()
    {
        QFETCH(bool, error);
        QFETCH(int, pauseMs);
        RecorderRig rig;
        rig.recorder->start();
        QCOMPARE(rig.recorder->state(), State{State::recording});
        QCOMPARE(rig.runs->runs.size(), std::size_t(1));
        rig.input->send(0.05f);
        QCOMPARE(rig.runs->runs[0].samples, std::size_t(2048));
        QVERIFY(std::abs(rig.recorder->level() - 0.4f) < 1e-5f);

        rig.say(QStringLiteral("hello"));
        rig.say(QStringLiteral("hello there"));
        QCOMPARE(rig.recorder->partial(), QStringLiteral("hello there"));
        QCOMPARE(rig.recorder->transcript(), QStringLiteral("hello there"));
        if (error)
            ScriptedRecognizer::say(*rig.runs, {std::nullopt, false, QStringLiteral("failed")});
        else
            rig.say(QStringLiteral("hello there"), true);
        QCOMPARE(rig.recorder->committed(), QStringLiteral("hello there"));
        QCOMPARE(rig.recorder->partial(), QString());

        QCOMPARE(rig.runs->runs.size(), std::size_t(error ? 1 : 2));
        rig.time.advance(std::chrono::milliseconds(pauseMs));
        rig.time.advance(10s);
        QCOMPARE(rig.runs->runs.size(), std::size_t(2));
        QVERIFY(!rig.runs->runs[0].cancelled);
        rig.say(QStringLiteral("again"), true);
        QCOMPARE(rig.recorder->committed(), QStringLiteral("hello there again"));
        QCOMPARE(rig.runs->runs.size(), std::size_t(3));
        QCOMPARE(rig.recorder->state(), State{State::recording});
    }

    // A result of a run that already ended changes nothing.
    void staleResultsAreDropped()
    {
        RecorderRig rig;
        rig.recorder->start();
        rig.say(QStringLiteral("first"), true);
        rig.say(QStringLiteral("second"));
        rig.say(QStringLiteral("late words"), false, 1);
        ScriptedRecognizer::say(*rig.runs, {QStringLiteral("late end"), true, std::nullopt}, 1);
        QCOMPARE(rig.recorder->transcript(), QStringLiteral("first second"));
        QCOMPARE(rig.runs->runs.size(), std::size_t(2));
    }

    // Stop keeps the microphone on for the capture's tail, then waits until the recogniser has heard
    // everything captured: runs go on one after another, each upon the final result of the one
    // before, until the end of the audio, an error or the limit.
    void stopHearsEverythingCaptured_data()
    {
        QTest::addColumn<bool>("finalInTail");
        QTest::addColumn<int>("laterRuns");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("text");
        QTest::newRow("end of audio") << false << 0 << "end"
                                      << "one two three four";
        QTest::newRow("a final in the tail, then a backlog of two utterances")
            << true << 2 << "end"
            << "one two three more0 more1 two three four";
        QTest::newRow("error while finishing: what was heard counts") << true << 1 << "error"
                                                                      << "one two three more0";
        QTest::newRow("limit reached: the partial counts") << false << 0 << "limit"
                                                           << "one two three";
        QTest::newRow("limit reached after more runs") << true << 1 << "limit"
                                                       << "one two three more0";
    }

    void stopHearsEverythingCaptured()
    {
        QFETCH(bool, finalInTail);
        QFETCH(int, laterRuns);
        QFETCH(QString, ending);
        QFETCH(QString, text);
        RecorderRig rig;
        rig.recognizer->finishOnEndAudio = false;
        QSignalSpy stopping(rig.recorder.get(), &MacRecorder::stoppingChanged);
        rig.recorder->start();
        rig.say(QStringLiteral("one"), true);
        rig.time.advance(10s);
        rig.input->send(0.1f);
        rig.say(QStringLiteral("two three"));
        rig.stop();
        QCOMPARE(rig.recorder->state(), State{State::idle});
        QVERIFY(rig.recorder->isStopping());
        QCOMPARE(stopping.size(), 1);
        QVERIFY(rig.recorder->startedAt()); // the timer still counts while finishing

        // The tail: the microphone is still on, and a run that ends is followed by the next.
        rig.time.advance(MacRecorder::kCaptureTail - 1ms);
        QVERIFY(rig.microphone->running && rig.microphone->tapped);
        rig.input->send(0.1f);
        QCOMPARE(rig.runs->runs.back().samples, std::size_t(2 * 2048));
        if (finalInTail) {
            rig.say(QStringLiteral("two three"), true);
            QCOMPARE(rig.runs->runs.size(), std::size_t(3));
        }
        const std::size_t runsAtEnd = rig.runs->runs.size();
        rig.time.advance(1ms);
        QVERIFY(!rig.microphone->running && !rig.microphone->tapped);
        QVERIFY(rig.runs->runs.back().endedAudio);

        for (int i = 0; i < laterRuns; ++i)
            rig.say(QStringLiteral("more%1").arg(i), true);
        QCOMPARE(rig.runs->runs.size(), runsAtEnd + std::size_t(laterRuns));
        rig.time.advance(MacRecorder::kDecodeLimit - 1ms);
        QVERIFY(!rig.stopped);
        if (ending == QLatin1String("end"))
            ScriptedRecognizer::say(*rig.runs, {QStringLiteral("two three four"), true, std::nullopt, true});
        else if (ending == QLatin1String("error"))
            ScriptedRecognizer::say(*rig.runs, {std::nullopt, false, QStringLiteral("failed")});
        else
            rig.time.advance(1ms);

        QVERIFY(rig.stopped);
        QCOMPARE(rig.stopped->text, text);
        QCOMPARE(rig.stopped->seconds, 10.9); // to the end of the capture, however long it took after
        QCOMPARE(rig.runs->runs.size(), runsAtEnd + std::size_t(laterRuns));
        QCOMPARE(rig.runs->runs.back().cancelled, ending == QLatin1String("limit"));
        QCOMPARE(rig.recorder->level(), 0.0f);
        QVERIFY(!rig.recorder->startedAt());
        QVERIFY(!rig.recorder->isStopping());
        QCOMPARE(stopping.size(), 2);
        rig.time.advance(MacRecorder::kDecodeLimit);
        QCOMPARE(rig.recorder->committed(), text);
    }

    // A run that fails late in the tail leaves nothing to hear once the tail is over.
    void stopAfterAFailedRun()
    {
        RecorderRig rig;
        rig.recognizer->finishOnEndAudio = false;
        rig.recorder->start();
        rig.say(QStringLiteral("heard"));
        rig.stop();
        rig.time.advance(MacRecorder::kCaptureTail - 100ms);
        ScriptedRecognizer::say(*rig.runs, {std::nullopt, false, QStringLiteral("failed")});
        rig.time.advance(100ms);
        QVERIFY(rig.stopped);
        QCOMPARE(rig.stopped->text, QStringLiteral("heard"));
        QCOMPARE(rig.runs->runs.size(), std::size_t(1));
        rig.time.advance(MacRecorder::kRetryAfterError);
        QCOMPARE(rig.runs->runs.size(), std::size_t(1));
    }

    // Stop when nothing records answers at once with the transcript and 0, and leaves the state.
    void stopWhenNotRecording()
    {
        RecorderRig rig;
        rig.input->format.channels = 0;
        rig.recorder->start();
        rig.stop();
        QVERIFY(rig.stopped);
        QCOMPARE(rig.stopped->seconds, 0.0);
        QCOMPARE(rig.recorder->state(), State::failedWith(RecorderTexts::noMicrophone()));
    }

    void cancelFromEachState_data()
    {
        QTest::addColumn<int>("from");
        QTest::newRow("idle") << int(State::idle);
        QTest::newRow("starting") << int(State::starting);
        QTest::newRow("failed") << int(State::failed);
        QTest::newRow("recording") << int(State::recording);
    }

    void cancelFromEachState()
    {
        QFETCH(int, from);
        RecorderRig rig;
        if (from == State::starting)
            rig.input->holdAccess = true;
        if (from == State::failed)
            rig.input->format.channels = 0;
        if (from != State::idle)
            rig.recorder->start();
        QCOMPARE(int(rig.recorder->state().kind), from);
        if (from == State::recording) {
            rig.say(QStringLiteral("words"), true);
            rig.say(QStringLiteral("more"));
            rig.input->send(0.1f);
        }

        rig.recorder->cancel();
        QCOMPARE(rig.recorder->state(), State{State::idle});
        QCOMPARE(rig.recorder->transcript(), QString());
        QCOMPARE(rig.recorder->level(), 0.0f);
        QVERIFY(!rig.recorder->startedAt());
        QVERIFY(!rig.microphone->running && !rig.microphone->tapped);
        if (from == State::recording)
            QVERIFY(rig.runs->runs.back().cancelled);
        rig.time.advance(10s);
        QCOMPARE(rig.recorder->state(), State{State::idle});
    }

    // A start gives up after each wait when it was cancelled meanwhile: the microphone never starts.
    // A start gives up after each wait when it was cancelled meanwhile: the microphone never starts,
    // or, when it was starting, it is stopped and its late answer changes nothing.
    void cancelDuringTheWaits_data()
    {
        QTest::addColumn<int>("wait"); // 0: access, 1: the recogniser, 2: the microphone's start
        QTest::newRow("waiting for access") << 0;
        QTest::newRow("loading the recogniser") << 1;
        QTest::newRow("starting the microphone") << 2;
    }

    void cancelDuringTheWaits()
    {
        QFETCH(int, wait);
        RecorderRig rig;
        rig.input->holdAccess = wait == 0;
        rig.recognizer->holdPrepare = wait == 1;
        rig.input->holdStart = wait == 2;
        rig.recorder->start();
        QCOMPARE(rig.recorder->state(), State{State::starting});
        rig.recorder->start(); // a second press while starting asks nothing again
        QCOMPARE(rig.microphone->accessRequests, 1);
        rig.recorder->cancel();
        if (wait == 0)
            rig.input->answerAccess(true);
        else if (wait == 1)
            rig.recognizer->answerPrepare(true);
        else
            rig.input->answerStart({});
        QCOMPARE(rig.recorder->state(), State{State::idle});
        QCOMPARE(rig.microphone->tapInstalls, wait == 2 ? 1 : 0);
        QCOMPARE(rig.microphone->starts, wait == 2 ? 1 : 0);
        QCOMPARE(rig.microphone->stops, wait == 2 ? 1 : 0);
        QVERIFY(!rig.microphone->tapped && !rig.microphone->running);
        QVERIFY(rig.runs->runs.empty());
        QVERIFY(!rig.recorder->startedAt());
    }

    // A microphone that stops by itself ends the recording at once, with no capture tail: whoever
    // listens stops it and gets what was heard, the duration running to when the sound stopped;
    // the state is failed with why. Unheeded, the recorder stops itself and keeps no text.
    void microphoneStopsMidRecording_data()
    {
        QTest::addColumn<bool>("heeded");
        QTest::newRow("the overlay stops and saves") << true;
        QTest::newRow("nobody listens") << false;
    }

    void microphoneStopsMidRecording()
    {
        QFETCH(bool, heeded);
        RecorderRig rig;
        if (heeded)
            connect(rig.recorder.get(), &MacRecorder::captureLost, rig.recorder.get(), [&] { rig.stop(); });
        rig.recorder->start();
        rig.input->send(0.05f);
        rig.say(QStringLiteral("the first words"), true);
        rig.say(QStringLiteral("and more"));
        rig.time.advance(12s);
        const QString why = QStringLiteral("The audio device stopped working.");
        rig.input->endCapture(why);
        // The recogniser heard the rest of what was captured at once (its end of audio answers so).
        QCOMPARE(rig.runs->runs.size(), std::size_t(2));
        QVERIFY(rig.runs->runs[1].endedAudio);
        QVERIFY(!rig.recorder->isStopping());
        QCOMPARE(rig.recorder->state(), State::failedWith(RecorderTexts::microphoneStopped(why)));
        QVERIFY(!rig.microphone->tapped && !rig.microphone->running);
        QCOMPARE(rig.microphone->starts, 1);
        if (heeded) {
            QVERIFY(rig.stopped);
            QCOMPARE(rig.stopped->text, QStringLiteral("the first words and more"));
            QCOMPARE(rig.stopped->seconds, 12.0);
        } else {
            QVERIFY(!rig.stopped);
        }
        QVERIFY(!rig.recorder->startedAt());

        rig.recorder->start(); // pressing again starts afresh
        QCOMPARE(rig.recorder->state(), State{State::recording});
        QCOMPARE(rig.recorder->transcript(), QString());
    }

    // A press during stop's wait does not empty the dictation being stopped.
    void startDuringStopIsRefused()
    {
        RecorderRig rig;
        rig.recorder->start();
        rig.say(QStringLiteral("keep these words"));
        rig.stop();
        rig.recorder->start();
        QCOMPARE(rig.recorder->state(), State{State::idle});
        rig.time.advance(MacRecorder::kCaptureTail);
        QCOMPARE(rig.stopped->text, QStringLiteral("keep these words"));
        QCOMPARE(rig.microphone->starts, 1);

        rig.recorder->start(); // once stopped, a new dictation starts afresh
        QCOMPARE(rig.recorder->state(), State{State::recording});
        QCOMPARE(rig.recorder->transcript(), QString());
    }

    // One recorder records at a time; the others are told why, and can start once it is done.
    void oneRecorderAtATime()
    {
        RecorderRig first;
        RecorderRig second;
        first.recorder->start();
        second.recorder->start();
        QCOMPARE(second.recorder->state(), State::failedWith(RecorderTexts::alreadyRunning()));
        QCOMPARE(second.microphone->accessRequests, 0);

        first.stop();
        second.recorder->start(); // the first still waits for its last words
        QCOMPARE(second.recorder->state(), State::failedWith(RecorderTexts::alreadyRunning()));
        first.time.advance(MacRecorder::kCaptureTail);
        second.recorder->start();
        QCOMPARE(second.recorder->state(), State{State::recording});

        // Destroying the recorder that records stops its microphone and lets the other start.
        const auto microphone = second.microphone;
        second.recorder.reset();
        QVERIFY(!microphone->running && !microphone->tapped);
        first.recorder->start();
        QCOMPARE(first.recorder->state(), State{State::recording});
    }

    // The microphone comes from its module; without the module the recorder says there is none.
    void microphoneFromItsModule()
    {
        auto missing = Microphone::makeFrom(QStringLiteral("/nonexistent/") + Microphone::kModuleFile);
        QCOMPARE(missing->inputFormat().channels, 0);
        QString reason;
        missing->start([&](const QString& error) { reason = error; }, [](const QString&) {});
        QVERIFY2(reason.contains(QLatin1String("/nonexistent/")), qPrintable(reason));
        FakeDictationClock time;
        MacRecorder recorder(RecorderLayers{std::move(missing), std::make_unique<ScriptedRecognizer>()},
                             time.clock());
        recorder.start();
        QTRY_COMPARE(recorder.state(), State::failedWith(RecorderTexts::noMicrophone()));

        // The module's microphone is the sound server's: with none running, the start says so.
        PrivatePulseServer server; // not started: nothing answers at its socket
        MacRecorder fromModule(RecorderLayers{Microphone::make(), std::make_unique<ScriptedRecognizer>()},
                               time.clock());
        fromModule.start();
        QTRY_COMPARE(fromModule.state(), State::failedWith(RecorderTexts::couldNotStart(
                                             QStringLiteral("No sound server is running."))));
    }
};

QTEST_GUILESS_MAIN(TestMacRecorder)
#include "TestMacRecorder.moc"
