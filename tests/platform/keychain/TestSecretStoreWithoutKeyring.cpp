/*
 * Checks how both stores behave when no keyring can be reached: reads quietly give nothing, while
 * writes and removals throw a KeychainError with a readable description. initTestCase() sets the
 * dead bus address before init() creates the first store, an order the Secret Service cases depend
 * on. init() then makes a new store for each test, and the in-memory one is switched to
 * unavailable to imitate the same condition.
 */
#include "platform/keychain/KeychainError.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/keychain/SecretServiceStore.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <memory>

// A desktop without a Secret Service: the session bus is pointed at nothing before libsecret first
// connects (it keeps its connection for the life of the process, hence an executable of its own).
class TestSecretStoreWithoutKeyring : public QObject {
    Q_OBJECT

    std::unique_ptr<SecretStore> m_store;

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<bool>("secretService");
        QTest::newRow("secret service") << true;
        QTest::newRow("in memory") << false;
    }

    void initTestCase()
    {
        enterTestMode();
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
    }

    void init()
    {
        QFETCH_GLOBAL(bool, secretService);
        if (secretService) {
            m_store = std::make_unique<SecretServiceStore>();
        } else {
            auto memory = std::make_unique<MemorySecretStore>();
            // Written while the store is still available; after the switch the write would throw.
            // With an item present, an empty read shows that unavailability hides it, not that
            // nothing was stored.
            memory->write(QStringLiteral("quorvel-session"), "stored before the keyring went away");
            memory->setAvailable(false);
            m_store = std::move(memory);
        }
    }

    void readsGiveNothing() { QVERIFY(!m_store->read(QStringLiteral("quorvel-session"))); }

    void writesAndDeletesFailWithASentence()
    {
        try {
            m_store->write(QStringLiteral("quorvel-session"), "the secret itself");
            // Reached only when the write did not throw.
            QFAIL("a write without a keyring must throw");
        } catch (const KeychainError& error) {
            QVERIFY(error.description().startsWith(QStringLiteral("Couldn’t save to the keyring.")));
            // The description may be shown or logged, so it must not carry the secret that was
            // being written.
            QVERIFY(!error.description().contains(QStringLiteral("the secret itself")));
        }
        try {
            m_store->remove(QStringLiteral("quorvel-session"));
            QFAIL("a delete without a keyring must throw");
        } catch (const KeychainError& error) {
            QVERIFY(error.description().startsWith(QStringLiteral("Couldn’t delete from the keyring.")));
        }
    }
};

QTEST_GUILESS_MAIN(TestSecretStoreWithoutKeyring)
#include "TestSecretStoreWithoutKeyring.moc"
