#include "assistant/Keychain.h"
#include "assistant/ServerSession.h"
#include "platform/keychain/KeychainError.h"
#include "tests/support/TestSupport.h"

#include <QTest>

// A desktop without a Secret Service. The session bus is pointed at nothing before the keychain first
// connects, which it does once per process: hence an executable of its own.
class TestServerSessionWithoutKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        enterTestMode();
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
    }

    void nothingIsStoredOrReadable()
    {
        QVERIFY(!ServerSession::isStored());
        QVERIFY(!ServerSession::load());
        QVERIFY(!Keychain::readAPIKey());
    }

    void savingASessionFailsVisibly()
    {
        const ServerSession session{QStringLiteral("access-secret"), QDateTime::currentDateTimeUtc(),
                                    QStringLiteral("refresh-secret")};
        try {
            ServerSession::save(session);
            QFAIL("a session that was not stored must not look stored");
        } catch (const KeychainError& error) {
            QVERIFY(error.description().startsWith(QStringLiteral("Couldn’t save to the keyring.")));
            QVERIFY(!error.description().contains(QStringLiteral("secret\"")));
            QVERIFY(!error.description().contains(QStringLiteral("access-secret")));
        }
        QVERIFY(!Keychain::write(Keychain::sessionAccount, QByteArray("{}")));
    }

    // Unpairing must go through even when there is no keyring to delete from.
    void deletingNeverFails()
    {
        ServerSession::save(std::nullopt);
        QVERIFY(Keychain::write(Keychain::sessionAccount, std::nullopt));
    }
};

QTEST_GUILESS_MAIN(TestServerSessionWithoutKeyring)
#include "TestServerSessionWithoutKeyring.moc"
