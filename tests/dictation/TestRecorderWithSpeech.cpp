#include "dictation/MacRecorder.h"
#include "dictation/RecorderTexts.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "platform/speech/PulseAudioInput.h"
#include "platform/speech/WavFileInput.h"
#include "tests/dictation/LaggingRecognizer.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

// The recorder with the real decoder, hearing spoken phrases from a file instead of a microphone.
class TestRecorderWithSpeech : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        enterTestMode();
        PocketSphinxRecognizer::useGrammar(QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.jsgf"));
        QFile file(QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_phrases = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(m_phrases.size(), 3);
        const auto parsed = [] {
            QFile wav(QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.wav"));
            return wav.open(QIODevice::ReadOnly) ? WavFileInput::parse(wav.readAll()) : std::nullopt;
        }();
        QVERIFY(parsed);
        m_samples = std::size_t(parsed->samples.size() / 2);
    }

    // Every word captured is heard once, in order, however far recognition lags behind the audio:
    // the same text at the microphone's own pace, faster than the decoder, and all at once with
    // the decoder hearing nothing of it until after stop was pressed.
    void dictatesEveryWordAtAnyPace_data()
    {
        QTest::addColumn<int>("speedUp"); // 0: all at once
        QTest::addColumn<bool>("heldBack");
        QTest::newRow("real pace") << 1 << false;
        QTest::newRow("eight times faster") << 8 << false;
        QTest::newRow("all at once, heard after stop") << 0 << true;
    }

    void dictatesEveryWordAtAnyPace()
    {
        QFETCH(int, speedUp);
        QFETCH(bool, heldBack);
        const auto pace = [speedUp](std::chrono::microseconds played, std::function<void()> next) {
            const auto wait = speedUp ? played / speedUp : std::chrono::microseconds(0);
            QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(wait), std::move(next));
        };
        auto lagging = std::make_unique<LaggingRecognizer>(std::make_unique<PocketSphinxRecognizer>());
        const auto heard = lagging->log();
        // Held from the first sample: audio delivered all at once may reach the recogniser in the
        // same turn of the event loop that starts the recording.
        heard->holding = heldBack;
        MacRecorder recorder(RecorderLayers{std::make_unique<WavFileInput>(
                                                QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.wav"), pace),
                                            std::move(lagging)},
                             DictationClock::system());
        recorder.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state().kind, MacRecorder::State::recording, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(heard->samples >= m_samples, 30000);

        std::optional<QString> text;
        recorder.stop([&](const QString& said, double) { text = said; });
        if (heldBack) {
            QTest::qWait(int(MacRecorder::kCaptureTail.count()) + 100);
            QVERIFY(!text);
            QCOMPARE(recorder.committed(), QString()); // nothing heard yet
            LaggingRecognizer::release(*heard);
        }
        QTRY_VERIFY_WITH_TIMEOUT(text.has_value(), 30000);
        QCOMPARE(*text, m_phrases.join(u' '));
    }

    void dictatesSpokenPhrases()
    {
        // Four times faster than heard: the decoder keeps up and there is time to begin each run.
        const auto fast = [](std::chrono::microseconds played, std::function<void()> next) {
            QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(played / 4),
                               std::move(next));
        };
        const QString wav = QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.wav");
        MacRecorder recorder(RecorderLayers{std::make_unique<WavFileInput>(wav, fast),
                                            std::make_unique<PocketSphinxRecognizer>()},
                             DictationClock::system());
        MacRecorder other(RecorderLayers{std::make_unique<WavFileInput>(wav, fast),
                                         std::make_unique<PocketSphinxRecognizer>()},
                          DictationClock::system());
        int finals = 0;
        float loudest = 0;
        connect(&recorder, &MacRecorder::committedChanged, this, [&] { ++finals; });
        connect(&recorder, &MacRecorder::levelChanged, this,
                [&] { loudest = std::max(loudest, recorder.level()); });

        recorder.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state().kind, MacRecorder::State::recording, 60000);
        // The whole file is 15 s long; played four times faster it ends within 4 s.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.committed().contains(m_phrases.at(2)), 30000);
        std::optional<QString> text;
        recorder.stop([&](const QString& said, double) { text = said; });
        QTRY_VERIFY(text.has_value());

        for (const QString& phrase : m_phrases)
            QVERIFY2(text->contains(phrase), qPrintable(*text));
        QVERIFY2(finals >= 2, qPrintable(QString::number(finals)));
        QVERIFY2(loudest > 0.3f, qPrintable(QString::number(loudest)));
        QCOMPARE(recorder.level(), 0.0f);

        // A second recorder uses the decoder the first one loaded.
        other.start();
        QTRY_COMPARE_WITH_TIMEOUT(other.state().kind, MacRecorder::State::recording, 60000);
        other.cancel();
        QCOMPARE(PocketSphinxRecognizer::loadCount(), 1);
    }

    // Through a real sound server whose default source is a monitor, the phrases played into that
    // output are dictated; when the server dies mid-recording, the recording ends with why, and
    // what was heard until then is handed over, lasting until the sound stopped.
    void serverDiesMidRecording()
    {
        PrivatePulseServer server;
        QVERIFY(server.start());
        QVERIFY(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("one.monitor")}));
        MacRecorder recorder(
            RecorderLayers{std::make_unique<PulseAudioInput>(), std::make_unique<PocketSphinxRecognizer>()},
            DictationClock::system());
        std::optional<QString> text;
        double seconds = 0;
        connect(&recorder, &MacRecorder::captureLost, this, [&] {
            recorder.stop([&](const QString& said, double duration) {
                text = said;
                seconds = duration;
            });
        });
        recorder.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state().kind, MacRecorder::State::recording, 60000);
        QElapsedTimer recording;
        recording.start();
        const auto player =
            server.play(QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.wav"), QStringLiteral("one"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.committed().contains(m_phrases.at(0)), 30000);
        server.kill();
        const double killedAt = double(recording.elapsed()) / 1000;
        QTRY_VERIFY_WITH_TIMEOUT(text.has_value(), 30000);
        QCOMPARE(recorder.state(), MacRecorder::State::failedWith(RecorderTexts::microphoneStopped(
                                       QStringLiteral("The audio device stopped working."))));
        QVERIFY2(text->startsWith(m_phrases.at(0)), qPrintable(*text));
        QVERIFY2(seconds > 1 && seconds < killedAt + 1, qPrintable(QString::number(seconds)));
    }

private:
    QStringList m_phrases;
    std::size_t m_samples = 0; // in the recording, at 16 kHz
};

QTEST_GUILESS_MAIN(TestRecorderWithSpeech)
#include "TestRecorderWithSpeech.moc"
