#include "platform/speech/SoundServer.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

// Stands in for QAudioDevice: an input known by its id, as the sound server names its sources.
struct Input {
    QByteArray name;
    QByteArray id() const { return name; }
    bool operator==(const Input&) const = default;
};

} // namespace

Q_DECLARE_METATYPE(Input)

class TestSoundServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    // The server's default is recorded wherever it stands in Qt's list; without one that Qt lists,
    // Qt's own choice (the first input, or none) stands.
    void choosesTheServersDefault_data()
    {
        const QList<Input> two{{"alsa_input.pci-0000_00_1f.3.analog-stereo"},
                               {"alsa_input.usb-headset.mono"}};
        QTest::addColumn<QList<Input>>("inputs");
        QTest::addColumn<std::optional<QByteArray>>("serverDefault");
        QTest::addColumn<Input>("chosen");
        QTest::newRow("default is the second") << two << std::optional<QByteArray>(two[1].name) << two[1];
        QTest::newRow("default is the first") << two << std::optional<QByteArray>(two[0].name) << two[0];
        QTest::newRow("no server") << two << std::optional<QByteArray>() << Input{"qt's choice"};
        QTest::newRow("default not listed")
            << two << std::optional<QByteArray>("bluez_input.phone") << Input{"qt's choice"};
        QTest::newRow("empty name") << two << std::optional<QByteArray>("") << Input{"qt's choice"};
        QTest::newRow("no inputs") << QList<Input>() << std::optional<QByteArray>(two[1].name)
                                   << Input{"qt's choice"};
    }

    void choosesTheServersDefault()
    {
        QFETCH(QList<Input>, inputs);
        QFETCH(std::optional<QByteArray>, serverDefault);
        QFETCH(Input, chosen);
        QCOMPARE(SoundServer::chooseInput(inputs, serverDefault, Input{"qt's choice"}), chosen);
    }

    // With no server to ask, there is no default (and no server is started to ask one).
    void noServerNamesNoSource()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/quorvel-test/native");
        QVERIFY(!SoundServer::defaultSourceName());
        qunsetenv("PULSE_SERVER");
    }
};

QTEST_GUILESS_MAIN(TestSoundServer)
#include "TestSoundServer.moc"
