/*
 * Checks how owners and briefs are encoded, stored in preferences, read back by a new cache, and
 * announced through signals. Each test, and each data row, works on its own numbered preferences
 * suite, so nothing carries over between them. Values get in either through the cache's setters or
 * by being written to the preferences before a cache is constructed, because stored data is read
 * at construction. The set of briefs being built is held in memory and is expected not to survive.
 */
#include "features/MacAICache.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The default prompt holds quotes and a newline so that encoding has something to escape, and the
// empty fourth field covers a list without steps.
MacAI::Brief sampleBrief(const QString& prompt = QStringLiteral("Write the \"intro\"\nfor me."))
{
    return {QStringLiteral("Ship the talk."),
            QStringLiteral("Slides ready."),
            {QStringLiteral("Research"), QStringLiteral("Draft")},
            {},
            prompt};
}

const QString todoA = QStringLiteral("6F1C0D2E-8B7A-4C3D-9E2F-1A2B3C4D5E6F");
const QString todoB = QStringLiteral("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");

} // namespace

// The owner and brief cache: its stored forms, what it accepts back, and when it tells observers.
class TestMacAICache : public QObject {
    Q_OBJECT

    std::unique_ptr<UserDefaults> m_defaults;
    // Number of the current suite. init() raises it before use, so the first suite is "cache-1",
    // and survivesARelaunch() reads it again to reopen the same one.
    int m_suite = 0;

private slots:
    void initTestCase() { enterTestMode(); }

    void init() { m_defaults = std::make_unique<UserDefaults>(QStringLiteral("cache-%1").arg(++m_suite)); }

    // Unknown keys are tolerated, but a missing key, a value of the wrong type and a null each
    // make the whole brief undecodable.
    void briefCoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("complete")
            << QByteArray(
                   R"({"goal":"g","doneLooksLike":"d","claudeSteps":["a"],"youSteps":[],"prompt":"p"})")
            << true;
        QTest::newRow("extra key ignored")
            << QByteArray(
                   R"({"goal":"g","doneLooksLike":"d","claudeSteps":[],"youSteps":[],"prompt":"p","x":1})")
            << true;
        QTest::newRow("prompt missing")
            << QByteArray(R"({"goal":"g","doneLooksLike":"d","claudeSteps":[],"youSteps":[]})") << false;
        QTest::newRow("steps as one text")
            << QByteArray(R"({"goal":"g","doneLooksLike":"d","claudeSteps":"a","youSteps":[],"prompt":"p"})")
            << false;
        QTest::newRow("null goal")
            << QByteArray(R"({"goal":null,"doneLooksLike":"d","claudeSteps":[],"youSteps":[],"prompt":"p"})")
            << false;
    }

    // decode() reports bad input by throwing, so the result itself is not needed. Catching just
    // JsonDecodingError means any other exception still fails the test.
    void briefCoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        bool decoded = true;
        try {
            MacAI::Brief::decode(JsonReader::parse(json));
        } catch (const JsonDecodingError&) {
            decoded = false;
        }
        QCOMPARE(decoded, decodes);
    }

    // The stored form keeps the order goal, doneLooksLike, claudeSteps, youSteps, prompt, and
    // writes an empty list as [] instead of leaving the key out, since decoding needs every key.
    void briefEncodesEveryKeyInOrder()
    {
        const QByteArray expected = R"({"goal":"Ship the talk.","doneLooksLike":"Slides ready.",)"
                                    R"("claudeSteps":["Research","Draft"],"youSteps":[],)"
                                    "\"prompt\":\"Write the \\\"intro\\\"\\nfor me.\"}";
        QCOMPARE(sampleBrief().encode(), expected);
    }

    void survivesARelaunch()
    {
        {
            // The inner scope ends this cache before the preferences are reopened, as quitting the
            // program would.
            MacAICache cache(*m_defaults);
            cache.setOwner(todoA, QStringLiteral("CLAUDE"));
            cache.setOwner(todoB, QStringLiteral("YOU"));
            cache.setBrief(todoA, sampleBrief());
            // Added so that the last check can show that building state is not restored.
            cache.insertBuilding(todoB);
        }
        // What the next launch reads is the file on disk, through preferences opened afresh.
        m_defaults = std::make_unique<UserDefaults>(QStringLiteral("cache-%1").arg(m_suite));
        const MacAICache relaunched(*m_defaults);
        QCOMPARE(relaunched.owners(),
                 MacAICache::Owners({{todoA, QStringLiteral("CLAUDE")}, {todoB, QStringLiteral("YOU")}}));
        QCOMPARE(relaunched.briefs(), MacAICache::Briefs({{todoA, sampleBrief()}}));
        QVERIFY(relaunched.building().isEmpty());
    }

    // Each of the two stored values is read as a whole or not at all. One number among two owners
    // gives 0 owners, not 1, and one brief without its prompt gives 0 briefs although "A" is
    // complete. The two do not affect each other: bad owners still leave 1 brief readable.
    void foreignStoredValues_data()
    {
        QTest::addColumn<QVariant>("owners");
        QTest::addColumn<QVariant>("briefs");
        QTest::addColumn<int>("ownerCount");
        QTest::addColumn<int>("briefCount");
        const QByteArray good =
            R"({"A":{"goal":"g","doneLooksLike":"d","claudeSteps":[],"youSteps":[],"prompt":"p"}})";
        const QByteArray oneLacksPrompt =
            R"({"A":{"goal":"g","doneLooksLike":"d","claudeSteps":[],"youSteps":[],"prompt":"p"},)"
            R"("B":{"goal":"g","doneLooksLike":"d","claudeSteps":[],"youSteps":[]}})";
        QTest::newRow("both readable")
            << QVariant(QVariantMap{{"A", "YOU"}, {"B", "CLAUDE"}}) << QVariant(good) << 2 << 1;
        QTest::newRow("one number among the owners")
            << QVariant(QVariantMap{{"A", "YOU"}, {"B", 3}}) << QVariant(good) << 0 << 1;
        QTest::newRow("owners not a dictionary") << QVariant(QStringList{"YOU"}) << QVariant(good) << 0 << 1;
        QTest::newRow("one brief lacks its prompt")
            << QVariant(QVariantMap{{"A", "YOU"}}) << QVariant(oneLacksPrompt) << 1 << 0;
        QTest::newRow("briefs not JSON")
            << QVariant(QVariantMap{{"A", "YOU"}}) << QVariant(QByteArray("{oops")) << 1 << 0;
        QTest::newRow("briefs an array") << QVariant() << QVariant(QByteArray("[]")) << 0 << 0;
    }

    void foreignStoredValues()
    {
        QFETCH(QVariant, owners);
        QFETCH(QVariant, briefs);
        QFETCH(int, ownerCount);
        QFETCH(int, briefCount);
        // An invalid variant means the key is never written, which covers a cache starting without
        // stored owners.
        if (owners.isValid())
            m_defaults->setValue(MacAICache::ownersKey, owners);
        m_defaults->setValue(MacAICache::briefsKey, briefs);

        MacAICache cache(*m_defaults);
        QCOMPARE(cache.owners().size(), ownerCount);
        QCOMPARE(cache.briefs().size(), briefCount);
        // Left as stored until the next write replaces it.
        QCOMPARE(m_defaults->value(MacAICache::briefsKey), briefs);
    }

    void nextBriefReplacesUnreadableData()
    {
        m_defaults->setValue(MacAICache::briefsKey, QByteArray(R"({"A":{"goal":"g"}})"));
        MacAICache cache(*m_defaults);
        cache.setBrief(todoB, sampleBrief());
        QCOMPARE(MacAI::decodeBriefs(m_defaults->data(MacAICache::briefsKey)),
                 MacAICache::Briefs({{todoB, sampleBrief()}}));
    }

    // Setting a single owner, or inserting or removing a building id, signals even when nothing
    // changes. Replacing a whole collection signals only if the new one differs.
    void changeNotices()
    {
        MacAICache cache(*m_defaults);
        QSignalSpy owners(&cache, &MacAICache::ownersChanged);
        QSignalSpy building(&cache, &MacAICache::buildingChanged);

        cache.setOwner(todoA, QStringLiteral("YOU"));
        cache.setOwner(todoA, QStringLiteral("YOU")); // in place: always told
        QCOMPARE(owners.size(), 2);

        // Removes the stored value without the cache knowing. Its return after the call below
        // proves that an equal set of owners is still written, though no signal is sent.
        m_defaults->remove(MacAICache::ownersKey);
        cache.setOwners({{todoA, QStringLiteral("YOU")}}); // equal: written, not told
        QCOMPARE(owners.size(), 2);
        QCOMPARE(m_defaults->value(MacAICache::ownersKey).toMap(),
                 QVariantMap({{todoA, QStringLiteral("YOU")}}));
        cache.setOwners({});
        QCOMPARE(owners.size(), 3);

        cache.setBuilding({todoA});
        cache.setBuilding({todoA});
        QCOMPARE(building.size(), 1);
        cache.insertBuilding(todoA);
        cache.removeBuilding(todoB);
        QCOMPARE(building.size(), 3);
        QVERIFY(!m_defaults->contains(QStringLiteral("ai.building")));
    }
};

QTEST_GUILESS_MAIN(TestMacAICache)
#include "TestMacAICache.moc"
