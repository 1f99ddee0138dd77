/*
 * Sends a generated sine through AudioConverter in buffers, as a microphone would deliver it, and
 * examines the two streams that come back: channel 0 as floats and 16-bit samples at
 * kRecognitionRate. sineFrames() makes input in the format of the row, and measuredFrequency()
 * recovers the pitch of the result. Length, pitch, loudness and the step between neighbouring
 * samples are checked on the joined output, so an error at a buffer boundary shows up as well.
 */
#include "platform/speech/AudioConverter.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QTest>
#include <cmath>
#include <cstring>
#include <numbers>

// Makes the enum known to Qt's meta-type system, for use as a column of test data; the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(AudioFormat::Sample)

namespace {

// Interleaved frames with a sine of `frequency` in channel 0 and a louder, faster one in the other
// channels, so that taking the wrong channel shows in the measured frequency.
QByteArray sineFrames(const AudioFormat& format, double frequency, int frames)
{
    QByteArray bytes;
    for (int i = 0; i < frames; ++i) {
        for (int channel = 0; channel < format.channels; ++channel) {
            // The time `i / sampleRate` is the same for all channels of a frame, so the channels
            // differ only in pitch and amplitude.
            const double hz = channel == 0 ? frequency : 1500.0;
            const double amplitude = channel == 0 ? 0.5 : 0.9;
            const float value =
                float(amplitude * std::sin(2 * std::numbers::pi * hz * i / format.sampleRate));
            if (format.sample == AudioFormat::Sample::float32) {
                bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
            } else {
                // The amplitudes stay below 1, so the scaled value fits: channel 0 peaks near
                // 16384 and the others near 29490.
                const int16_t sample = int16_t(std::lround(value * 32767));
                bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
            }
        }
    }
    return bytes;
}

// Frequency from the rising zero crossings between the first and the last one.
double measuredFrequency(const std::vector<int16_t>& samples, int rate)
{
    // -1 means that no crossing has been seen yet.
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Zero counts as the positive side, so a wave passing through an exact zero is counted
        // once.
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // The first crossing only starts the measurement, so `crossings` counts whole periods.
            // With crossings at 10, 46 and 83 and a rate of 16000, that is 2 * 16000 / 73, about
            // 438 Hz.
            if (first < 0)
                first = int(i);
            else
                ++crossings;
            last = int(i);
        }
    }
    // Fewer than two crossings span no period; returning 0 avoids dividing by zero and lands far
    // from the expected pitch.
    return first < 0 || last == first ? 0 : crossings * double(rate) / (last - first);
}

} // namespace

class TestAudioConverter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void convertsToRecognitionFormat_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<AudioFormat::Sample>("sample");
        QTest::newRow("48 kHz stereo float") << 48000 << 2 << AudioFormat::Sample::float32;
        QTest::newRow("44.1 kHz mono 16-bit") << 44100 << 1 << AudioFormat::Sample::int16;
        QTest::newRow("16 kHz mono 16-bit") << 16000 << 1 << AudioFormat::Sample::int16;
    }

    void convertsToRecognitionFormat()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(AudioFormat::Sample, sample);
        const AudioFormat format{rate, channels, sample};
        const int seconds = 3;
        const QByteArray input = sineFrames(format, 440.0, rate * seconds);

        // Converted in tap-sized buffers, as captured.
        AudioConverter converter(format);
        std::vector<float> channel0;
        std::vector<int16_t> recognition;
        // At 48 kHz the 144000 frames make 70 full buffers and a last one of 640, so a short
        // buffer is covered too.
        const int frames = 2048;
        for (qsizetype at = 0; at < input.size(); at += qsizetype(frames) * format.bytesPerFrame()) {
            const std::size_t count =
                std::min<qsizetype>(frames, (input.size() - at) / format.bytesPerFrame());
            // One converter takes all buffers in order; a new one for each would lose whatever
            // resampling carries over from one to the next.
            const AudioBuffer buffer = converter.convert(input.constData() + at, count);
            QCOMPARE(buffer.channel0.size(), count);
            channel0.insert(channel0.end(), buffer.channel0.begin(), buffer.channel0.end());
            recognition.insert(recognition.end(), buffer.recognition.begin(), buffer.recognition.end());
        }

        QCOMPARE(channel0.size(), std::size_t(rate * seconds));
        // Resampling may round at the ends, hence the two samples of slack over the whole three
        // seconds. Losing even one sample per buffer would exceed it.
        QVERIFY2(std::abs(double(recognition.size()) - kRecognitionRate * seconds) <= 2,
                 qPrintable(QString::number(recognition.size())));
        const double frequency = measuredFrequency(recognition, kRecognitionRate);
        // One percent either way; the 1500 Hz of the other channels is far outside.
        QVERIFY2(std::abs(frequency - 440.0) < 4.4, qPrintable(QString::number(frequency)));

        // Level data is channel 0 unchanged; the recognition samples keep its loudness.
        for (int i : {rate / 1760, 1000, rate * seconds - 1}) // a quarter period in, and anywhere
            QVERIFY(std::abs(channel0[i] - 0.5 * std::sin(2 * std::numbers::pi * 440 * i / rate)) < 1e-3);
        // The input's peak is 0.5 of full scale, so the output's has to lie between 0.47 and 0.53.
        // Mixing in the louder channel, or halving channel 0, would leave that range.
        const int16_t loudest = *std::max_element(recognition.begin(), recognition.end());
        QVERIFY2(std::abs(loudest / 32767.0 - 0.5) < 0.03, qPrintable(QString::number(loudest)));
        // No clicks where buffers meet: neighbours stay as close as a 440 Hz sine allows.
        int largestStep = 0;
        for (std::size_t i = 1; i < recognition.size(); ++i)
            largestStep = std::max(largestStep, std::abs(int(recognition[i]) - int(recognition[i - 1])));
        // A sine of amplitude A changes by at most A * 2π * f / rate from one sample to the next.
        // At a rate of 16000 that is about 2831 here, and 3114 with the ten percent allowed for
        // rounding and filtering.
        QVERIFY2(largestStep < 0.5 * 32767 * 2 * std::numbers::pi * 440 / kRecognitionRate * 1.1,
                 qPrintable(QString::number(largestStep)));
    }
};

QTEST_GUILESS_MAIN(TestAudioConverter)
#include "TestAudioConverter.moc"
