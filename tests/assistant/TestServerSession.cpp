#include "assistant/Keychain.h"
#include "assistant/ServerSession.h"
#include "platform/keychain/SecretServiceStore.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

namespace {

QDateTime utc(const char* isoText)
{
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODateWithMs);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<QString>)

// The session and the own key through the real Secret Service of the test's session bus, under a
// service name of this run's own so that the program's items are never touched.
class TestServerSession : public QObject {
    Q_OBJECT

    std::unique_ptr<SecretServiceStore> m_keychain;

private slots:
    void initTestCase()
    {
        enterTestMode();
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        m_keychain = std::make_unique<SecretServiceStore>(QStringLiteral("app.quorvel.desktop.test-") +
                                                          QUuid::createUuid().toString(QUuid::WithoutBraces));
        SecretStore::setShared(m_keychain.get());
    }

    void cleanup()
    {
        if (!m_keychain)
            return;
        m_keychain->remove(Keychain::sessionAccount);
        m_keychain->remove(Keychain::apiKeyAccount);
    }

    void cleanupTestCase() { SecretStore::setShared(nullptr); }

    void decodesStoredJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QDateTime>("expiresAt");

        const QDateTime thirtySeconds = utc("2001-01-01T00:00:30Z");
        QTest::newRow("as written") << QByteArray(
                                           R"({"accessToken":"at","accessExpiresAt":30,"refreshToken":"rt"})")
                                    << true << thirtySeconds;
        QTest::newRow("other order, extra key, spacing")
            << QByteArray(
                   R"( { "refreshToken" : "rt", "v": [1], "accessExpiresAt": 30.0, "accessToken": "at" } )")
            << true << thirtySeconds;
        QTest::newRow("fractional seconds")
            << QByteArray(R"({"accessToken":"at","accessExpiresAt":770472000.5,"refreshToken":"rt"})") << true
            << utc("2025-06-01T12:00:00.500Z");
        QTest::newRow("before 2001")
            << QByteArray(R"({"accessToken":"at","accessExpiresAt":-31622401,"refreshToken":"rt"})") << true
            << utc("1999-12-31T23:59:59Z");
        QTest::newRow("no refresh token")
            << QByteArray(R"({"accessToken":"at","accessExpiresAt":30})") << false << QDateTime();
        QTest::newRow("expiry as text")
            << QByteArray(R"({"accessToken":"at","accessExpiresAt":"30","refreshToken":"rt"})") << false
            << QDateTime();
        QTest::newRow("token as number")
            << QByteArray(R"({"accessToken":7,"accessExpiresAt":30,"refreshToken":"rt"})") << false
            << QDateTime();
        QTest::newRow("null token") << QByteArray(
                                           R"({"accessToken":null,"accessExpiresAt":30,"refreshToken":"rt"})")
                                    << false << QDateTime();
        QTest::newRow("expiry out of any range")
            << QByteArray(R"({"accessToken":"at","accessExpiresAt":1e300,"refreshToken":"rt"})") << false
            << QDateTime();
        QTest::newRow("array") << QByteArray(
                                      R"([{"accessToken":"at","accessExpiresAt":30,"refreshToken":"rt"}])")
                               << false << QDateTime();
        // A token goes into a header line as it stands: one that could end the line counts as none.
        QTest::newRow("line break in the access token")
            << QByteArray(
                   R"({"accessToken":"tok\r\nX-Injected: 1","accessExpiresAt":30,"refreshToken":"rt"})")
            << false << QDateTime();
        QTest::newRow("control character in the refresh token")
            << QByteArray(R"({"accessToken":"at","accessExpiresAt":30,"refreshToken":"r\u0000t"})") << false
            << QDateTime();
        QTest::newRow("empty access token")
            << QByteArray(R"({"accessToken":"","accessExpiresAt":30,"refreshToken":"rt"})") << false
            << QDateTime();
        QTest::newRow("not json") << QByteArray("accessToken=at") << false << QDateTime();
        QTest::newRow("empty") << QByteArray() << false << QDateTime();
    }

    void decodesStoredJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QDateTime, expiresAt);
        const std::optional<ServerSession> session = ServerSession::fromJson(json);
        QCOMPARE(session.has_value(), readable);
        if (readable)
            QCOMPARE(*session, (ServerSession{QStringLiteral("at"), expiresAt, QStringLiteral("rt")}));
    }

    void encodesSecondsSince2001UnderExactlyThreeKeys_data()
    {
        QTest::addColumn<QDateTime>("expiresAt");
        QTest::addColumn<double>("seconds");
        QTest::newRow("thirty seconds in") << utc("2001-01-01T00:00:30Z") << 30.0;
        QTest::newRow("with milliseconds") << utc("2025-06-01T12:00:00.500Z") << 770472000.5;
        QTest::newRow("local time of the same instant") << utc("2001-01-01T00:00:30Z").toLocalTime() << 30.0;
    }

    void encodesSecondsSince2001UnderExactlyThreeKeys()
    {
        QFETCH(QDateTime, expiresAt);
        QFETCH(double, seconds);
        const ServerSession session{QStringLiteral("access"), expiresAt, QStringLiteral("refresh")};
        const std::optional<QByteArray> json = session.toJson();
        QVERIFY(json);
        const QJsonObject expected{{QStringLiteral("accessToken"), QStringLiteral("access")},
                                   {QStringLiteral("accessExpiresAt"), seconds},
                                   {QStringLiteral("refreshToken"), QStringLiteral("refresh")}};
        QCOMPARE(QJsonDocument::fromJson(*json).object(), expected);
        QCOMPARE(ServerSession::fromJson(*json), std::optional<ServerSession>(session));
    }

    void sessionIsStoredReplacedAndDeleted()
    {
        if (!m_keychain)
            QSKIP("needs a session bus with a keyring: run through scripts/test");
        QVERIFY(!ServerSession::isStored());
        QVERIFY(!ServerSession::load());

        const ServerSession first{QStringLiteral("a1"), utc("2026-03-01T08:00:00.250Z"),
                                  QStringLiteral("r1")};
        const ServerSession second{QStringLiteral("a2"), utc("2026-03-01T09:00:00Z"), QStringLiteral("r2")};
        ServerSession::save(first);
        QVERIFY(ServerSession::isStored());
        QCOMPARE(ServerSession::load(), std::optional<ServerSession>(first));

        ServerSession::save(second);
        QCOMPARE(ServerSession::load(), std::optional<ServerSession>(second));
        QCOMPARE(ServerSession::fromJson(*Keychain::read(Keychain::sessionAccount)),
                 std::optional<ServerSession>(second));

        ServerSession::save(std::nullopt);
        QVERIFY(!ServerSession::isStored());
        QVERIFY(!Keychain::read(Keychain::sessionAccount));
        ServerSession::save(std::nullopt);
        QVERIFY(Keychain::write(Keychain::sessionAccount, std::nullopt));
    }

    void unreadableSessionCountsAsUnpairedAndIsKept()
    {
        if (!m_keychain)
            QSKIP("needs a session bus with a keyring: run through scripts/test");
        const QByteArray foreign = R"({"accessToken":"a","accessExpiresAt":"soon"})";
        QVERIFY(Keychain::write(Keychain::sessionAccount, foreign));
        QVERIFY(!ServerSession::isStored());
        QVERIFY(!ServerSession::load());
        QCOMPARE(Keychain::read(Keychain::sessionAccount), std::optional<QByteArray>(foreign));

        const ServerSession repaired{QStringLiteral("a"), utc("2026-01-01T00:00:00Z"), QStringLiteral("r")};
        ServerSession::save(repaired);
        QCOMPARE(ServerSession::load(), std::optional<ServerSession>(repaired));
    }

    void ownKeyIsReadyForAHeader_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("stored");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::newRow("no item") << std::optional<QByteArray>() << std::optional<QString>();
        QTest::newRow("plain") << std::optional<QByteArray>("sk-ant-123")
                               << std::optional<QString>("sk-ant-123");
        QTest::newRow("pasted with a line break")
            << std::optional<QByteArray>("sk-ant-123\n") << std::optional<QString>("sk-ant-123");
        QTest::newRow("spaces and CRLF around")
            << std::optional<QByteArray>("  sk-ant-123\t\r\n") << std::optional<QString>("sk-ant-123");
        QTest::newRow("empty") << std::optional<QByteArray>("") << std::optional<QString>();
        QTest::newRow("only white space") << std::optional<QByteArray>(" \n") << std::optional<QString>();
        QTest::newRow("line break inside")
            << std::optional<QByteArray>("sk-ant-123\r\nx-evil: 1") << std::optional<QString>();
        QTest::newRow("tab inside") << std::optional<QByteArray>("sk-ant\t123") << std::optional<QString>();
        QTest::newRow("NUL inside") << std::optional<QByteArray>(QByteArray("sk-ant\0"
                                                                            "123",
                                                                            10))
                                    << std::optional<QString>();
        QTest::newRow("DEL at the end")
            << std::optional<QByteArray>("sk-ant-123\x7f") << std::optional<QString>();
        QTest::newRow("invalid UTF-8") << std::optional<QByteArray>("sk-\xff")
                                       << std::optional<QString>(QStringLiteral("sk-") + QChar(0xFFFD));
    }

    void ownKeyIsReadyForAHeader()
    {
        if (!m_keychain)
            QSKIP("needs a session bus with a keyring: run through scripts/test");
        QFETCH(std::optional<QByteArray>, stored);
        QFETCH(std::optional<QString>, key);
        if (stored)
            QVERIFY(Keychain::write(Keychain::apiKeyAccount, *stored));
        QCOMPARE(Keychain::readAPIKey(), key);
    }
};

QTEST_GUILESS_MAIN(TestServerSession)
#include "TestServerSession.moc"
