// Dictates a few spoken recordings through the recorder and the PocketSphinx recogniser (no grammar),
// the audio coming from a file at the microphone's own pace and then four times faster, as a
// recogniser four times too slow would see it. Prints, for each pace, the word error rate against what
// was said and the median latencies from the start of a sentence to its first partial text and from
// its end to its final text; last, the ratio of the word error rates, four times faster against the
// real pace (1 when nothing more is lost). The recordings are made by espeak-ng and sox into a
// temporary folder. Build in Release to measure; QUORVEL_BENCH_TEXT=1 also prints what was heard.
#include "dictation/MacRecorder.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "platform/speech/WavFileInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int kRate = 16000;
constexpr double kPause = 1.2; // seconds between sentences

const QStringList kSentences = {
    QStringLiteral("I had a long meeting with the team about the new project this morning"),
    QStringLiteral("after lunch I walked to the park and called my mother"),
    QStringLiteral("tomorrow I want to finish the report and go to bed early"),
    QStringLiteral("the weather was cold but the evening with my friends was good"),
};

// Voices and speeds of their own; the tests speak with the plain American voice at 140 words a minute.
const QList<QStringList> kVoices = {
    {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("165")},
    {QStringLiteral("-v"), QStringLiteral("en-us+f2"), QStringLiteral("-s"), QStringLiteral("160")},
    {QStringLiteral("-v"), QStringLiteral("en-gb"), QStringLiteral("-s"), QStringLiteral("150")},
};

struct Sentence {
    QString text;
    double start = 0; // seconds into the recording where the voice starts and ends
    double end = 0;
};

struct Recording {
    QString path;
    double seconds = 0;
    std::vector<Sentence> sentences;
};

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

std::vector<std::int16_t> samplesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto parsed = WavFileInput::parse(file.readAll());
    if (!parsed || parsed->format != AudioFormat{kRate, 1, AudioFormat::Sample::int16})
        return {};
    std::vector<std::int16_t> samples(std::size_t(parsed->samples.size() / 2));
    std::memcpy(samples.data(), parsed->samples.constData(), samples.size() * 2);
    return samples;
}

// A quiet room between the sentences: faint noise, the same every run.
void appendPause(std::vector<std::int16_t>& out, std::uint32_t& seed)
{
    for (int i = 0; i < int(kPause * kRate); ++i) {
        seed = seed * 1664525u + 1013904223u;
        out.push_back(std::int16_t(int(seed >> 24) - 128) / 2);
    }
}

bool writeWav(const QString& path, const std::vector<std::int16_t>& samples)
{
    QByteArray data;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    };
    const quint32 bytes = quint32(samples.size() * 2);
    data.append("RIFF");
    u32(36 + bytes);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(bytes);
    data.append(reinterpret_cast<const char*>(samples.data()), qsizetype(bytes));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

std::optional<Recording> makeRecording(const QString& folder, int voice)
{
    Recording recording;
    recording.path = QStringLiteral("%1/voice%2.wav").arg(folder).arg(voice);
    std::vector<std::int16_t> all;
    std::uint32_t seed = 7;
    appendPause(all, seed);
    for (int i = 0; i < kSentences.size(); ++i) {
        const QString spoken = QStringLiteral("%1/spoken%2-%3.wav").arg(folder).arg(voice).arg(i);
        const QString converted = QStringLiteral("%1/converted%2-%3.wav").arg(folder).arg(voice).arg(i);
        if (!run(QStringLiteral("espeak-ng"),
                 kVoices[voice] + QStringList{QStringLiteral("-w"), spoken, kSentences[i]}) ||
            !run(QStringLiteral("sox"), {QStringLiteral("-R"), spoken, QStringLiteral("-r"),
                                         QString::number(kRate), QStringLiteral("-c"), QStringLiteral("1"),
                                         QStringLiteral("-b"), QStringLiteral("16"), converted}))
            return std::nullopt;
        const std::vector<std::int16_t> voiceSamples = samplesOf(converted);
        if (voiceSamples.empty())
            return std::nullopt;
        // Where the voice is heard, leaving out the silence the synthesiser puts around it.
        const auto loud = [](std::int16_t s) { return std::abs(int(s)) > 600; };
        const auto first = std::find_if(voiceSamples.begin(), voiceSamples.end(), loud);
        const auto last = std::find_if(voiceSamples.rbegin(), voiceSamples.rend(), loud);
        Sentence sentence;
        sentence.text = kSentences[i];
        sentence.start = double(all.size() + std::size_t(first - voiceSamples.begin())) / kRate;
        sentence.end =
            double(all.size() + voiceSamples.size() - std::size_t(last - voiceSamples.rbegin())) / kRate;
        recording.sentences.push_back(sentence);
        all.insert(all.end(), voiceSamples.begin(), voiceSamples.end());
        appendPause(all, seed);
    }
    recording.seconds = double(all.size()) / kRate;
    if (!writeWav(recording.path, all))
        return std::nullopt;
    return recording;
}

QStringList words(const QString& text)
{
    return text.toLower()
        .remove(QRegularExpression(QStringLiteral("[^a-z' ]")))
        .split(u' ', Qt::SkipEmptyParts);
}

// Word-level edit distance: substitutions, insertions and deletions.
int wordErrors(const QStringList& reference, const QStringList& heard)
{
    std::vector<int> row(std::size_t(heard.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (reference[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Outcome {
    int errors = 0;
    int words = 0;
    std::vector<double> firstPartial; // seconds, one per sentence heard
    std::vector<double> final;
};

// One recording through the recorder, its audio coming `pace` times faster than it was spoken.
void dictate(const Recording& recording, int pace, Outcome& outcome)
{
    QElapsedTimer clock;
    clock.start();
    std::optional<double> zero; // when the first audio came, in seconds on `clock`
    double delivered = 0;       // seconds of audio delivered
    const auto scheduler = [&](std::chrono::microseconds played, std::function<void()> next) {
        if (!zero)
            zero = double(clock.nsecsElapsed()) / 1e9;
        delivered += double(played.count()) / 1e6;
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(played / pace),
                           std::move(next));
    };
    MacRecorder recorder(RecorderLayers{std::make_unique<WavFileInput>(recording.path, scheduler),
                                        std::make_unique<PocketSphinxRecognizer>()},
                         DictationClock::system());
    std::vector<double> partialAt; // the first partial text of each utterance
    std::vector<double> finalAt;
    QObject::connect(&recorder, &MacRecorder::partialChanged, [&] {
        if (!recorder.partial().isEmpty() && partialAt.size() == finalAt.size())
            partialAt.push_back(double(clock.nsecsElapsed()) / 1e9);
    });
    QObject::connect(&recorder, &MacRecorder::committedChanged, [&] {
        finalAt.push_back(double(clock.nsecsElapsed()) / 1e9);
        partialAt.resize(finalAt.size(), finalAt.back());
    });

    QEventLoop loop;
    std::optional<QString> text;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (recorder.state().kind == MacRecorder::State::failed) {
            text = QString();
            loop.quit();
        }
        if (recorder.state().kind == MacRecorder::State::recording && delivered >= recording.seconds - 0.01) {
            poll.stop();
            recorder.stop([&](const QString& said, double) {
                text = said;
                loop.quit();
            });
        }
    });
    poll.start();
    recorder.start();
    loop.exec();

    QStringList reference;
    for (const Sentence& sentence : recording.sentences)
        reference += words(sentence.text);
    if (qEnvironmentVariableIsSet("QUORVEL_BENCH_TEXT"))
        std::fprintf(stderr, "heard: %s\n", qPrintable(text.value_or(QString())));
    outcome.errors += wordErrors(reference, words(text.value_or(QString())));
    outcome.words += int(reference.size());
    const double origin = zero.value_or(0);
    for (std::size_t i = 0; i < recording.sentences.size(); ++i) {
        const Sentence& sentence = recording.sentences[i];
        if (i < partialAt.size())
            outcome.firstPartial.push_back(partialAt[i] - (origin + sentence.start / pace));
        if (i < finalAt.size())
            outcome.final.push_back(finalAt[i] - (origin + sentence.end / pace));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    std::vector<Recording> recordings;
    for (int voice = 0; voice < kVoices.size(); ++voice) {
        const auto recording = makeRecording(folder.path(), voice);
        if (!recording) {
            std::fprintf(stderr, "could not make the recordings (espeak-ng and sox are needed)\n");
            return 1;
        }
        recordings.push_back(*recording);
    }
    // Load the decoder once before measuring.
    {
        PocketSphinxRecognizer warm;
        QObject receiver;
        QEventLoop loop;
        bool ready = false;
        warm.prepare(&receiver, [&](bool answer) {
            ready = answer;
            loop.quit();
        });
        loop.exec();
        if (!ready) {
            std::fprintf(stderr, "speech recognition is not available\n");
            return 1;
        }
    }
    std::printf("%d recordings of %d sentences\n", int(recordings.size()), int(kSentences.size()));
    double rates[2] = {0, 0};
    const int paces[2] = {1, 4};
    for (int p = 0; p < 2; ++p) {
        Outcome outcome;
        for (const Recording& recording : recordings)
            dictate(recording, paces[p], outcome);
        rates[p] = outcome.words ? double(outcome.errors) / outcome.words : 0;
        std::printf("pace x%d: word error rate %.1f %% (%d of %d words)\n", paces[p], 100 * rates[p],
                    outcome.errors, outcome.words);
        std::printf("pace x%d: speech start to first partial, median %.0f ms\n", paces[p],
                    1000 * median(outcome.firstPartial));
        std::printf("pace x%d: speech end to final, median %.0f ms\n", paces[p],
                    1000 * median(outcome.final));
        std::fflush(stdout);
    }
    const double ratio = rates[0] > 0 ? rates[1] / rates[0] : (rates[1] > 0 ? 99.0 : 1.0);
    std::printf("word error rate at x4 against real pace: %.2f\n", ratio);
    return 0;
}
