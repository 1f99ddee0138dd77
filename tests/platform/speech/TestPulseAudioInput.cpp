#include "platform/speech/PulseAudioInput.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kPhrases = QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.wav");
const QString kNoServer = QStringLiteral("No sound server is running.");

// An input with what it answered and what it captured, as the recorder would see it.
struct Capture {
    PulseAudioInput input;
    std::optional<QString> started;
    std::optional<QString> ended;
    int buffers = 0;
    float loudest = 0; // of channel 0 since the last clear()

    Capture()
    {
        input.installTap(2048, [this](const AudioBuffer& buffer) {
            ++buffers;
            for (float sample : buffer.channel0)
                loudest = std::max(loudest, std::abs(sample));
            QCOMPARE(buffer.recognition.size(), std::size_t(2048));
        });
    }

    void start()
    {
        started.reset();
        ended.reset();
        input.start([this](const QString& error) { started = error; },
                    [this](const QString& why) { ended = why; });
    }
    // Starts and waits for the answer; true when the capture runs.
    bool run()
    {
        start();
        if (!QTest::qWaitFor([this] { return started.has_value(); }, 10000))
            return false;
        return started->isEmpty();
    }
    // Waits for a few buffers more than there are now.
    bool hears()
    {
        const int before = buffers;
        return QTest::qWaitFor([&] { return buffers >= before + 3; }, 10000);
    }
    void clear() { loudest = 0; }
};

} // namespace

// The microphone against a sound server of the test's own: it comes, goes, dies and hangs.
class TestPulseAudioInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    // Started before the server: the start says there is none, and a later start records as soon
    // as a server is there, also after that server was restarted, within the same input.
    void startsWheneverAServerIsThere()
    {
        PrivatePulseServer server;
        Capture capture;
        QVERIFY(!capture.run());
        QCOMPARE(*capture.started, kNoServer);
        QVERIFY(!capture.ended);

        QVERIFY(server.start());
        QVERIFY(capture.run());
        QVERIFY(capture.hears());
        QCOMPARE(capture.input.sourceName(), QByteArray("micB")); // the default, listed last
        capture.input.stop();

        server.kill();
        QVERIFY(server.start());
        QVERIFY(capture.run());
        QVERIFY(capture.hears());
        QVERIFY(!capture.ended);
    }

    // A server that dies or hangs mid-recording ends the capture with why, once; a server that
    // hangs while the capture starts gives the start its answer within the start's limit, and
    // nothing in between waits for it.
    void serverDiesOrHangs_data()
    {
        QTest::addColumn<bool>("whileStarting");
        QTest::addColumn<bool>("killed");
        QTest::addColumn<QString>("why");
        QTest::newRow("killed while recording")
            << false << true << QStringLiteral("The audio device stopped working.");
        QTest::newRow("stopped while recording")
            << false << false << QStringLiteral("The sound server stopped answering.");
        QTest::newRow("stopped while starting")
            << true << false << QStringLiteral("The sound server did not answer.");
    }

    void serverDiesOrHangs()
    {
        QFETCH(bool, whileStarting);
        QFETCH(bool, killed);
        QFETCH(QString, why);
        PrivatePulseServer server;
        QVERIFY(server.start());
        Capture capture;
        if (whileStarting) {
            server.pause();
            capture.start();
            QVERIFY(!capture.started); // the start does not wait for the server
            QTRY_VERIFY_WITH_TIMEOUT(capture.started.has_value(), 10000);
            QCOMPARE(*capture.started, why);
            QVERIFY(!capture.ended);
        } else {
            QVERIFY(capture.run());
            QVERIFY(capture.hears());
            if (killed)
                server.kill();
            else
                server.pause();
            QTRY_VERIFY_WITH_TIMEOUT(capture.ended.has_value(), 10000);
            QCOMPARE(*capture.ended, why);
        }
        // Once the server answers again, so does a new start.
        server.resume();
        if (killed)
            QVERIFY(server.start());
        QVERIFY(capture.run());
        QVERIFY(capture.hears());
    }

    // The server's default source is recorded, a monitor of an output included, and a change of the
    // default during a recording moves the recording along.
    void recordsTheDefaultSource()
    {
        PrivatePulseServer server;
        QVERIFY(server.start());
        QVERIFY(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("two.monitor")}));
        Capture capture;
        QVERIFY(capture.run());
        QCOMPARE(capture.input.sourceName(), QByteArray("two.monitor"));
        const auto player = server.play(kPhrases, QStringLiteral("two"));
        QTRY_VERIFY_WITH_TIMEOUT(capture.loudest > 0.05f, 10000);
    }

    void followsTheDefaultMidRecording()
    {
        PrivatePulseServer server;
        QVERIFY(server.start());
        Capture capture;
        QVERIFY(capture.run());
        QCOMPARE(capture.input.sourceName(), QByteArray("micB"));
        // Sound on the other microphone is not heard...
        const auto player = server.play(kPhrases, QStringLiteral("one"));
        QVERIFY(capture.hears());
        QVERIFY(capture.hears());
        QCOMPARE(capture.loudest, 0.0f);
        // ...until it is made the default.
        QVERIFY(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("micA")}));
        QTRY_VERIFY_WITH_TIMEOUT(capture.loudest > 0.05f, 10000);
        QVERIFY(!capture.ended);
    }
};

QTEST_GUILESS_MAIN(TestPulseAudioInput)
#include "TestPulseAudioInput.moc"
