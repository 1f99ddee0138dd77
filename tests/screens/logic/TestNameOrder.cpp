/*
 * Stores names, reads them back and checks the order NameOrder::sorted gives them. Each row lists
 * names in insertion order; the test saves them, reopens the store, reverses what it fetched and
 * sorts that. The reversal makes the tie rule visible, since a sort that merely kept its input
 * order would return equal names backwards.
 */
#include "model/Entity.h"
#include "screens/logic/NameOrder.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <algorithm>

// Names as a person reads a list: letter case ignored, equal names in the order they were stored.
class TestNameOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void sortsByNameThenStoreOrder_data()
    {
        QTest::addColumn<QStringList>("stored"); // in insertion order
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("case ignored, equal names in store order")
            << QStringList{"Zed", "anchor", "Bob", "bob"} << QStringList{"anchor", "Bob", "bob", "Zed"};
        QTest::newRow("the lower-case one stored first stays first")
            << QStringList{"bob", "Zed", "Bob"} << QStringList{"bob", "Bob", "Zed"};
        // Compared by character code, Émile would come after Zoë; here it stands before Eve
        // because m precedes v.
        QTest::newRow("accents sort with their letter")
            << QStringList{"Zoë", "Émile", "Eve", "adam"} << QStringList{"adam", "Émile", "Eve", "Zoë"};
        QTest::newRow("empty name first") << QStringList{"Ann", ""} << QStringList{"", "Ann"};
        QTest::newRow("letters beyond plain Latin sort as their language's reader expects")
            << QStringList{"Zoë", "Søren", "Ærø", "adam", "Ana"}
            << QStringList{"adam", "Ærø", "Ana", "Søren", "Zoë"};
        // Names are read only as far as decides their order: 128 letters.
        const QString kept(128, QLatin1Char('x'));
        // The first two names differ at character 129, past the 128 that are read, so they count
        // as equal and the one ending in b stays first.
        QTest::newRow("long names agreeing as far as is read keep their store order")
            << QStringList{kept + "b", kept + "a", "y"} << QStringList{kept + "b", kept + "a", "y"};
        // Here the difference is at character 101, inside the 128, so the a name goes first
        // although it was stored second.
        QTest::newRow("long names differing within what is read sort by name")
            << QStringList{kept.left(100) + "b" + kept, kept.left(100) + "a" + kept}
            << QStringList{kept.left(100) + "a" + kept, kept.left(100) + "b" + kept};
        const QString megabyte(1 << 20, QLatin1Char('m'));
        QTest::newRow("a megabyte name among short ones")
            << QStringList{"Zed", megabyte, "anchor", "Mo"} << QStringList{"anchor", megabyte, "Mo", "Zed"};
    }

    void sortsByNameThenStoreOrder()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        JournalStoreFixture fixture;
        for (const QString& name : stored) {
            auto* entity = new Entity;
            entity->setName(name);
            fixture.context().insert(entity);
        }
        // After reopening, the fetch below works on what was saved, so ties rest on the store and
        // not on the objects made in the loop.
        fixture.saveAndReopen();
        // Handed over newest first, so only the store keys can put equal names back in their order.
        QList<Entity*> given = fixture.context().fetch<Entity>();
        std::reverse(given.begin(), given.end());
        const QList<Entity*> sorted = NameOrder::sorted(given);
        QStringList names;
        for (const Entity* entity : sorted)
            names << entity->name();
        QCOMPARE(names, expected);
    }
};

QTEST_MAIN(TestNameOrder)
#include "TestNameOrder.moc"
