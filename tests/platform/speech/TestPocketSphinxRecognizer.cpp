#include "platform/speech/PocketSphinxRecognizer.h"
#include "platform/speech/WavFileInput.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTest>
#include <memory>

namespace {

const QString kPhrases = QStringLiteral(QUORVEL_TEST_PHRASES);

struct Heard {
    SpeechRecognizer::Run run;
    RecognitionResult result;
};

std::vector<int16_t> spokenSamples()
{
    QFile file(kPhrases + QStringLiteral("/phrases.wav"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto parsed = WavFileInput::parse(file.readAll());
    if (!parsed || parsed->format != AudioFormat{kRecognitionRate, 1, AudioFormat::Sample::int16})
        return {};
    std::vector<int16_t> samples(std::size_t(parsed->samples.size() / 2));
    std::memcpy(samples.data(), parsed->samples.constData(), samples.size() * 2);
    return samples;
}

QStringList phrases()
{
    QFile file(kPhrases + QStringLiteral("/phrases.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool prepared(PocketSphinxRecognizer& recognizer)
{
    QObject receiver;
    std::optional<bool> ready;
    recognizer.prepare(&receiver, [&](bool answer) { ready = answer; });
    if (!QTest::qWaitFor([&] { return ready.has_value(); }, 60000))
        return false;
    return *ready;
}

void feed(SpeechRecognizer& recognizer, SpeechRecognizer::Run run, const std::vector<int16_t>& samples,
          std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, samples.size());
    for (std::size_t at = from; at < to; at += 2048)
        recognizer.append(run, std::span(samples).subspan(at, std::min<std::size_t>(2048, to - at)));
}

} // namespace

class TestPocketSphinxRecognizer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        enterTestMode();
        m_samples = spokenSamples();
        m_phrases = phrases();
        QVERIFY(m_samples.size() > 10 * kRecognitionRate);
        QCOMPARE(m_phrases.size(), 3);
    }

    // Without what the decoder needs, recognition is not ready, and a later attempt loads afresh.
    void missingFilesAreNotReady()
    {
        PocketSphinxRecognizer::useGrammar(kPhrases + QStringLiteral("/no-such-grammar.jsgf"));
        PocketSphinxRecognizer recognizer;
        QVERIFY(!prepared(recognizer));
        QCOMPARE(PocketSphinxRecognizer::loadCount(), 0);
        PocketSphinxRecognizer::useGrammar(kPhrases + QStringLiteral("/phrases.jsgf"));
        QVERIFY(prepared(recognizer));
        QCOMPARE(PocketSphinxRecognizer::loadCount(), 1);
    }

    // Two recognisers share one decoder, loaded by whichever asked first.
    void loadsTheDecoderOnce()
    {
        PocketSphinxRecognizer first;
        PocketSphinxRecognizer second;
        QVERIFY(prepared(first));
        QVERIFY(prepared(second));
        QCOMPARE(PocketSphinxRecognizer::loadCount(), 1);
    }

    // A run hears one utterance: partials as the text grows, then the final when speech turns to
    // silence; the audio after it belongs to no run and is not heard.
    void runEndsWhenSpeechTurnsToSilence()
    {
        PocketSphinxRecognizer recognizer;
        QVERIFY(prepared(recognizer));
        QObject receiver;
        std::vector<Heard> heard;
        const auto listen = [&](SpeechRecognizer::Run run, const RecognitionResult& result) {
            heard.push_back({run, result});
        };
        const auto first = recognizer.beginRun(&receiver, listen);
        feed(recognizer, first, m_samples);
        QTRY_VERIFY_WITH_TIMEOUT(!heard.empty() && heard.back().result.isFinal, 30000);

        // A later run ends at the end of its audio; by then every earlier job has been handled.
        const auto second = recognizer.beginRun(&receiver, listen);
        QVERIFY(second != first);
        recognizer.endAudio(second);
        QTRY_VERIFY_WITH_TIMEOUT(heard.back().run == second, 30000);

        QCOMPARE(heard.back().result.isFinal, true);
        heard.pop_back();
        QVERIFY(heard.size() >= 2);
        const RecognitionResult final = heard.back().result;
        QCOMPARE(final.text.value_or(QString()), m_phrases.at(0));
        QString previous;
        for (std::size_t i = 0; i + 1 < heard.size(); ++i) {
            QCOMPARE(heard[i].run, first);
            QVERIFY(!heard[i].result.isFinal && !heard[i].result.error);
            QVERIFY(heard[i].result.text && *heard[i].result.text != previous);
            previous = *heard[i].result.text;
        }
    }

    // The end of audio closes the utterance at once, with what was heard so far.
    void endOfAudioGivesTheFinal()
    {
        PocketSphinxRecognizer recognizer;
        QVERIFY(prepared(recognizer));
        QObject receiver;
        std::vector<Heard> heard;
        const auto run =
            recognizer.beginRun(&receiver, [&](SpeechRecognizer::Run which, const RecognitionResult& result) {
                heard.push_back({which, result});
            });
        feed(recognizer, run, m_samples, 0, std::size_t(2.6 * kRecognitionRate)); // into the first phrase
        recognizer.endAudio(run);
        feed(recognizer, run, m_samples, std::size_t(2.6 * kRecognitionRate)); // too late: ignored
        QTRY_VERIFY_WITH_TIMEOUT(!heard.empty() && heard.back().result.isFinal, 30000);
        const auto laterRun = recognizer.beginRun(&receiver, [&](auto, auto) {});
        recognizer.endAudio(laterRun);
        QTest::qWait(0);
        QCOMPARE(std::count_if(heard.begin(), heard.end(), [](const Heard& h) { return h.result.isFinal; }),
                 1);
        QVERIFY(!heard.back().result.error);
    }

    // Runs begun one upon another's final result hear one stream: with all the audio appended before
    // the decoder got far, each phrase still comes whole as one run's final, in order, and the end
    // of audio comes last, marked as such, once every sample was heard.
    void chainedRunsHearTheWholeStream()
    {
        PocketSphinxRecognizer recognizer;
        QVERIFY(prepared(recognizer));
        QObject receiver;
        QStringList finals;
        bool ended = false;
        int runs = 0;
        SpeechRecognizer::Handler listen = [&](SpeechRecognizer::Run, const RecognitionResult& result) {
            QVERIFY(!result.error);
            if (!result.isFinal)
                return;
            if (result.text)
                finals.append(*result.text);
            ended = result.endOfAudio;
            if (!ended) {
                ++runs;
                recognizer.beginRun(&receiver, listen);
            }
        };
        const auto first = recognizer.beginRun(&receiver, listen);
        feed(recognizer, first, m_samples);
        recognizer.endAudio(first);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QCOMPARE(finals, m_phrases);
        QVERIFY(runs >= 3);
    }

    // Nothing arrives for a cancelled run, for a replaced one, or once the receiver is gone.
    void cancelledRunsStaySilent()
    {
        PocketSphinxRecognizer recognizer;
        QVERIFY(prepared(recognizer));
        QObject receiver;
        int cancelledHeard = 0;
        const auto cancelled = recognizer.beginRun(&receiver, [&](auto, auto) { ++cancelledHeard; });
        feed(recognizer, cancelled, m_samples, 0, std::size_t(3.0 * kRecognitionRate));
        recognizer.cancel(cancelled);

        int replacedHeard = 0;
        const auto replaced = recognizer.beginRun(&receiver, [&](auto, auto) { ++replacedHeard; });
        feed(recognizer, replaced, m_samples, 0, std::size_t(3.0 * kRecognitionRate));

        int orphanHeard = 0;
        auto gone = std::make_unique<QObject>();
        const auto orphan = recognizer.beginRun(gone.get(), [&](auto, auto) { ++orphanHeard; });
        feed(recognizer, orphan, m_samples);
        gone.reset();

        bool lastEnded = false;
        const auto last =
            recognizer.beginRun(&receiver, [&](auto, const RecognitionResult& r) { lastEnded = r.isFinal; });
        recognizer.endAudio(last);
        QTRY_VERIFY_WITH_TIMEOUT(lastEnded, 30000);
        QCOMPARE(cancelledHeard, 0);
        QCOMPARE(replacedHeard, 0);
        QCOMPARE(orphanHeard, 0);
    }

private:
    std::vector<int16_t> m_samples;
    QStringList m_phrases;
};

QTEST_GUILESS_MAIN(TestPocketSphinxRecognizer)
#include "TestPocketSphinxRecognizer.moc"
