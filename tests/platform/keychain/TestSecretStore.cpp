/*
 * Puts two implementations of SecretStore through the same cases: write, read back, overwrite,
 * remove, and use from two threads. The global table in initTestCase_data() makes Qt Test run
 * every test function once per store; init() builds the store for the current row in m_store, and
 * cleanup() empties and destroys it. The tests rely on that emptying, since they expect the
 * account "first" to be absent when they start. For the Secret Service they also search the
 * keyring directly through libsecret, because reading through the store can't show duplicate
 * items.
 */
#include "platform/keychain/KeychainError.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/keychain/SecretServiceStore.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

// Every case runs against the Secret Service (the keyring of the test's session bus) and against the
// in-memory stand-in, so that tests built on the stand-in see what the real keyring does.
// The Secret Service cases use a service name of their own: they never touch the program's items.
class TestSecretStore : public QObject {
    Q_OBJECT

    std::unique_ptr<SecretStore> m_store;
    // Set once in initTestCase() with a random UUID, so that runs sharing a keyring don't see each
    // other's items.
    QString m_service;

    // How many items of this test's service the keyring holds under `account`.
    int keyringItemCount(const QString& account) const
    {
        // The hash table keeps bare pointers to these bytes, so both arrays have to live until the
        // search is over.
        const QByteArray service = m_service.toUtf8();
        const QByteArray accountBytes = account.toUtf8();
        // Created without destroy functions: releasing the table frees neither keys nor values,
        // which are literals and the arrays above.
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.constData()));
        g_hash_table_insert(attributes, const_cast<char*>("account"),
                            const_cast<char*>(accountBytes.constData()));
        GError* error = nullptr;
        // The null schema matches on the attributes alone. Without SECRET_SEARCH_ALL the search
        // would stop at one match and a duplicate would go uncounted.
        GList* items = secret_password_searchv_sync(nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
        g_hash_table_unref(attributes);
        // No real count is -1, so a failed search fails the caller's comparison rather than
        // passing for an empty keyring.
        if (error) {
            g_error_free(error);
            return -1;
        }
        const int count = int(g_list_length(items));
        // The caller owns both the list and a reference to each item in it; this releases the two
        // together.
        g_list_free_full(items, g_object_unref);
        return count;
    }

    bool isSecretService() const { return dynamic_cast<SecretServiceStore*>(m_store.get()) != nullptr; }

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
        m_service =
            QStringLiteral("app.quorvel.desktop.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void init()
    {
        // Reads the row of the global table, which is separate from a test's own rows:
        // secretsRoundTripByteForByte() thus runs four rows for each store.
        QFETCH_GLOBAL(bool, secretService);
        if (secretService && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a session bus with a keyring: run through scripts/test");
        if (secretService)
            m_store = std::make_unique<SecretServiceStore>(m_service);
        else
            m_store = std::make_unique<MemorySecretStore>();
    }

    void cleanup()
    {
        // There is no store when init() skipped the test before creating one.
        if (!m_store)
            return;
        // These are the two accounts the tests write to. A test using another name has to add it
        // here, or its item stays in the keyring.
        for (const char* account : {"first", "second"})
            m_store->remove(QString::fromLatin1(account));
        m_store.reset();
    }

    void secretsRoundTripByteForByte_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::newRow("json") << QByteArray(R"({"accessToken":"a","accessExpiresAt":30,"refreshToken":"r"})");
        // An empty secret is still a stored item: the read has to give a value holding no bytes,
        // not nothing.
        QTest::newRow("empty") << QByteArray();
        // The length is given because the data begins with a zero byte; without it the constructor
        // would stop there and yield an empty array.
        QTest::newRow("not text") << QByteArray("\x00\xff\xfe line\r\n", 10);
        QTest::newRow("unicode") << QStringLiteral("clé ‘secrète’ ✓").toUtf8();
    }

    void secretsRoundTripByteForByte()
    {
        QFETCH(QByteArray, secret);
        QVERIFY(!m_store->read(QStringLiteral("first")));
        m_store->write(QStringLiteral("first"), secret);
        const std::optional<QByteArray> read = m_store->read(QStringLiteral("first"));
        QVERIFY(read);
        QCOMPARE(*read, secret);
    }

    void writingAgainReplacesTheOneItem()
    {
        m_store->write(QStringLiteral("first"), "old");
        m_store->write(QStringLiteral("first"), "new");
        QCOMPARE(m_store->read(QStringLiteral("first")), std::optional<QByteArray>("new"));
        // The read above would also succeed if the second write had added an item beside the
        // first; the count tells replacement from addition.
        if (isSecretService())
            QCOMPARE(keyringItemCount(QStringLiteral("first")), 1);
    }

    void accountsAndServicesAreKeptApart()
    {
        m_store->write(QStringLiteral("first"), "one");
        m_store->write(QStringLiteral("second"), "two");
        m_store->remove(QStringLiteral("second"));
        QCOMPARE(m_store->read(QStringLiteral("first")), std::optional<QByteArray>("one"));
        QVERIFY(!m_store->read(QStringLiteral("second")));
        if (isSecretService()) {
            // The same account name under another service must find nothing, which shows that the
            // service is part of an item's key.
            const SecretServiceStore otherProgram(m_service + QStringLiteral(".other"));
            QVERIFY(!otherProgram.read(QStringLiteral("first")));
        }
    }

    void removingWhatIsNotThereSucceeds()
    {
        m_store->remove(QStringLiteral("first"));
        m_store->write(QStringLiteral("first"), "x");
        m_store->remove(QStringLiteral("first"));
        // The second removal in a row must not throw, although the item is already gone. cleanup()
        // depends on this too, since many tests write one account or none.
        m_store->remove(QStringLiteral("first"));
        QVERIFY(!m_store->read(QStringLiteral("first")));
        if (isSecretService())
            QCOMPARE(keyringItemCount(QStringLiteral("first")), 0);
    }

    // The account server client writes from a worker thread while the window asks whether a session
    // is stored.
    void callsFromSeveralThreadsAtOnce()
    {
        // The workers only count mismatches; the comparison that can fail the test is made on the
        // main thread after they finish.
        std::atomic_int mismatches{0};
        std::vector<std::thread> threads;
        for (const char* account : {"first", "second"}) {
            // Each thread keeps to its own account, so it must read back exactly what it just
            // wrote, "first0" to "first9" for one of them. `account` is captured by value because
            // the loop variable is gone before the thread ends.
            threads.emplace_back([this, account, &mismatches] {
                for (int round = 0; round < 10; ++round) {
                    const QByteArray secret = QByteArray(account) + QByteArray::number(round);
                    m_store->write(QString::fromLatin1(account), secret);
                    if (m_store->read(QString::fromLatin1(account)) != std::optional<QByteArray>(secret))
                        ++mismatches;
                }
            });
        }
        // Joining comes first: the threads use `mismatches` and m_store, and destroying a
        // std::thread that is still joinable ends the process.
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
    }

    void theSharedStoreCanBeReplaced()
    {
        SecretStore::setShared(m_store.get());
        QCOMPARE(&SecretStore::shared(), m_store.get());
        // Null brings back the default store. It also drops the pointer to m_store, which
        // cleanup() is about to destroy. Only the type and service name of the default are looked
        // at, so the program's own items stay untouched.
        SecretStore::setShared(nullptr);
        QVERIFY(dynamic_cast<SecretServiceStore*>(&SecretStore::shared()));
        QCOMPARE(static_cast<SecretServiceStore&>(SecretStore::shared()).service(),
                 QString::fromLatin1(kProductIdentifier));
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "TestSecretStore.moc"
