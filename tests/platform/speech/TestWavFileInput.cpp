/*
 * Builds small WAV files in memory and checks that WavFileInput reads the playable ones, refuses
 * the others and hands samples out at the pace of a scheduler. The helpers nest: le16 and le32
 * make the numbers, chunk and fmtChunk wrap them, and riff closes the whole file. The parsing test
 * gives the same bytes to the static parser and to an input opened from disk, so both must agree.
 * The delivery test passes a scheduler that only keeps the next step, so no time passes and the
 * test decides when each buffer goes out.
 */
#include "platform/speech/WavFileInput.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

Q_DECLARE_METATYPE(AudioFormat)

namespace {

// What a file input's start answers (it answers at once).
QString startError(WavFileInput& input)
{
    // Empty means the start worked. A start that does not call back before it returns leaves this
    // unset, and the text given instead is not empty, so it counts as an error.
    std::optional<QString> answer;
    input.start([&](const QString& error) { answer = error; }, [](const QString&) {});
    return answer.value_or(QStringLiteral("no answer"));
}

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const QByteArray& id, const QByteArray& body)
{
    // The size field holds the length without the padding: a body of 7 bytes is written as 8
    // header bytes, 7 of body and 1 of padding, with 7 in the field. A reader that skips only 7
    // bytes lands one byte before the next chunk.
    return id + le32(quint32(body.size())) + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray fmtChunk(quint16 tag, int channels, int rate, int bits, bool extensible = false)
{
    // Bytes for one sample of every channel: 2 channels of 16 bits give 4, and at 16000 Hz that
    // makes 64000 bytes a second.
    const int frame = channels * bits / 8;
    QByteArray body = le16(extensible ? 0xFFFE : tag) + le16(quint16(channels)) + le32(quint32(rate)) +
                      le32(quint32(rate * frame)) + le16(quint16(frame)) + le16(quint16(bits));
    // In the extensible form the outer tag is 0xFFFE and the real one opens the 16-byte subformat.
    // The 22 counts what follows it: 2 for the valid bits, 4 for the channel mask and 16 for the
    // subformat. The last 14 bytes are filler, so only the tag in front can tell the reader the
    // format.
    if (extensible)
        body += le16(22) + le16(quint16(bits)) + le32(0) + le16(tag) + QByteArray(14, '\x01');
    return chunk("fmt ", body);
}

QByteArray riff(const QByteArray& chunks)
{
    // The size counts "WAVE" and the chunks, but not the 8 bytes before them.
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

} // namespace

class TestWavFileInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void readsPcmFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<AudioFormat>("format");
        QTest::addColumn<int>("dataBytes");
        // 400 bytes are whole frames of 2, 4 or 8 bytes, so the readable rows built on it lose
        // nothing.
        const QByteArray data(400, '\x10');
        const QByteArray list = chunk("LIST", QByteArray(7, 'x')); // odd size: padded
        QTest::newRow("16-bit mono, a chunk before the data")
            << riff(fmtChunk(1, 1, 22050, 16) + list + chunk("data", data)) << true
            << AudioFormat{22050, 1, AudioFormat::Sample::int16} << 400;
        QTest::newRow("float stereo") << riff(fmtChunk(3, 2, 48000, 32) + chunk("data", data)) << true
                                      << AudioFormat{48000, 2, AudioFormat::Sample::float32} << 400;
        QTest::newRow("extensible 16-bit")
            << riff(fmtChunk(1, 2, 44100, 16, true) + chunk("data", data)) << true
            << AudioFormat{44100, 2, AudioFormat::Sample::int16} << 400;
        // Frames are 4 bytes here, so 402 bytes hold 100 frames and 2 bytes over.
        QTest::newRow("partial last frame dropped")
            << riff(fmtChunk(1, 2, 16000, 16) + chunk("data", QByteArray(402, '\x10'))) << true
            << AudioFormat{16000, 2, AudioFormat::Sample::int16} << 400;
        QTest::newRow("8-bit") << riff(fmtChunk(1, 1, 8000, 8) + chunk("data", data)) << false
                               << AudioFormat{} << 0;
        QTest::newRow("data before format")
            << riff(chunk("data", data) + fmtChunk(1, 1, 16000, 16)) << false << AudioFormat{} << 0;
        QTest::newRow("no channels") << riff(fmtChunk(1, 0, 16000, 16) + chunk("data", data)) << false
                                     << AudioFormat{} << 0;
        // The data starts at byte 44, so 156 bytes of it remain while its header still announces
        // 400.
        QTest::newRow("cut short") << riff(fmtChunk(1, 1, 16000, 16) + chunk("data", data)).left(200) << false
                                   << AudioFormat{} << 0;
        QTest::newRow("not RIFF") << QByteArray("ID3\x03 some mp3 bytes") << false << AudioFormat{} << 0;
    }

    void readsPcmFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, readable);
        QFETCH(AudioFormat, format);
        QFETCH(int, dataBytes);
        const auto parsed = WavFileInput::parse(file);
        QCOMPARE(parsed.has_value(), readable);
        if (parsed) {
            QCOMPARE(parsed->format, format);
            QCOMPARE(parsed->samples.size(), dataBytes);
        }

        // The input reports the same, and a file it cannot play is no input at all.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sound.wav"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        // This scheduler drops each step, so nothing is delivered and only the format and the
        // start's answer count. Refused files must report the default format.
        WavFileInput input(path, [](auto, auto) {});
        QCOMPARE(input.inputFormat(), format);
        QCOMPARE(startError(input).isEmpty(), readable);
    }

    // Buffers go out one per scheduler call, in file order, the last one short; stop drops the
    // delivery already scheduled.
    void deliversPacedBuffers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("count.wav"));
        QByteArray samples;
        // Each sample holds its own index, so a value found in a buffer tells its place in the
        // file.
        for (int i = 0; i < 5000; ++i)
            samples += le16(quint16(i));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(riff(fmtChunk(1, 1, 16000, 16) + chunk("data", samples)));
        out.close();

        std::vector<std::chrono::microseconds> waits;
        std::function<void()> due;
        WavFileInput input(path, [&](std::chrono::microseconds played, std::function<void()> next) {
            waits.push_back(played);
            due = std::move(next);
        });
        std::vector<std::vector<int16_t>> buffers;
        QCOMPARE(input.inputFormat().channels, 1);
        input.installTap(2048, [&](const AudioBuffer& buffer) { buffers.push_back(buffer.recognition); });
        QCOMPARE(startError(input), QString());
        QVERIFY(buffers.empty()); // nothing before the scheduler says so
        // The step is taken out of due before it runs, because running it may put the next one
        // there. Calling an empty function throws, so the third buffer must still schedule a
        // fourth step, which brings no buffer.
        for (int i = 0; i < 4; ++i)
            std::exchange(due, nullptr)();
        QCOMPARE(buffers.size(), std::size_t(3));
        QCOMPARE(buffers[0].size(), std::size_t(2048));
        QCOMPARE(buffers[2].size(), std::size_t(5000 - 4096));
        QCOMPARE(buffers[1].front(), int16_t(2048));
        QCOMPARE(buffers[2].back(), int16_t(4999));
        QCOMPARE(waits.at(0), std::chrono::microseconds(0));
        // The second buffer waits for the first to play: 2048 samples at 16000 Hz last 128 ms.
        QCOMPARE(waits.at(1), std::chrono::microseconds(128000));

        QCOMPARE(startError(input), QString()); // from the top again
        input.stop();
        // The step scheduled before the stop can still be called, but it must deliver nothing.
        std::exchange(due, nullptr)();
        QCOMPARE(buffers.size(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(TestWavFileInput)
#include "TestWavFileInput.moc"
