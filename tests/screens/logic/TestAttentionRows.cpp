/*
 * Builds entities and tagged entries from short text tables, has the mentions counted into rows,
 * and compares each row as one line of text. People are pooled in a single row, while other
 * entities get a row each. At most five rows are kept, and shares are taken of their sum alone.
 * Segment widths are checked separately, on a bar 300 wide.
 */
#include "model/Entity.h"
#include "model/Entry.h"
#include "screens/logic/AttentionRows.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

// Entities "name:kind:colour" in this order; each entry mentions the entities whose indexes it lists,
// in that order. -1 is a tag with no entity.
QList<Entry*> mentions(store::Context& context, const QStringList& entities, const QList<QList<int>>& entries)
{
    // Keeps the order of the input, so the numbers in the entries can be used as indexes.
    QList<Entity*> stored;
    for (const QString& line : entities) {
        // value() gives an empty string for a part that is missing, so "B:project" is valid and
        // simply has no colour.
        const QStringList parts = line.split(QLatin1Char(':'));
        auto* entity = new Entity;
        entity->setName(parts.value(0));
        entity->setKindRaw(parts.value(1));
        if (!parts.value(2).isEmpty())
            entity->setColorKey(parts.value(2));
        context.insert(entity);
        stored << entity;
    }
    QList<Entry*> made;
    for (const QList<int>& tags : entries) {
        auto* entry = new Entry;
        context.insert(entry);
        // A repeated index makes a separate tag each time: {0, 1, 1} mentions the second entity
        // twice.
        for (int index : tags) {
            auto* tag = new Tag;
            context.insert(tag);
            tag->setEntry(entry);
            if (index >= 0)
                tag->setLinkedEntity(stored[index]);
        }
        made << entry;
    }
    return made;
}

// "name count colour share" per row.
QStringList describe(const AttentionRows::Rows& rows)
{
    QStringList lines;
    for (const AttentionRows::Row& row : rows.rows) {
        // The share is worked out against the total of the rows kept. It is cut and not rounded: 2
        // of 3 reads 66%.
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(row.name)
                     .arg(row.count)
                     .arg(row.colorAsset, AttentionRows::shareText(row.count, rows.total));
    }
    return lines;
}

} // namespace

// Where the words went: mentions counted into rows, and how wide each row's segment is drawn.
class TestAttentionRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void rows_data()
    {
        QTest::addColumn<QStringList>("entities");
        QTest::addColumn<QList<QList<int>>>("entries");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("nothing linked")
            << QStringList{"Ann:person"} << QList<QList<int>>{{}, {-1, -1}} << QStringList{};
        QTest::newRow("three people are one row")
            << QStringList{"Ann:person", "Bo:person", "Cy:person"} << QList<QList<int>>{{0, 1}, {2}}
            << QStringList{"People 3 amber 100%"};
        // The mentions run G, F, A, B, C, D, E with one each, so D and E drop out and each kept
        // row has 1 of 5.
        QTest::newRow("seven projects: five, in first-mention order, shares of the five kept")
            << QStringList{"A:project:blue", "B:project", "C:project", "D:project",
                           "E:project",      "F:project", "G:project"}
            << QList<QList<int>>{{6, 5}, {0, 1, 2, 3, 4}}
            << QStringList{"G 1 project-white 20%", "F 1 project-white 20%", "A 1 project-blue 20%",
                           "B 1 project-white 20%", "C 1 project-white 20%"};
        // The kept rows add up to 4 + 2 + 1 + 1 + 1 = 9, so A has 4 of 9, or 44%. Counting F as
        // well would make it 40%.
        QTest::newRow("rows beyond the fifth take no share")
            << QStringList{"A:project", "B:project", "C:project", "D:project", "E:project", "F:project"}
            << QList<QList<int>>{{0, 0, 0, 0, 1, 1, 2, 3, 4, 5}}
            << QStringList{"A 4 project-white 44%", "B 2 project-white 22%", "C 1 project-white 11%",
                           "D 1 project-white 11%", "E 1 project-white 11%"};
        // Rows are told apart by entity and not by name.
        QTest::newRow("two projects of one name are two rows")
            << QStringList{"Garden:project:green", "Garden:project:teal"} << QList<QList<int>>{{0, 1, 1}}
            << QStringList{"Garden 2 project-teal 66%", "Garden 1 project-green 33%"};
        QTest::newRow("a project named People is not the people")
            << QStringList{"People:project:violet", "Ann:person"} << QList<QList<int>>{{0}, {1, 1}}
            << QStringList{"People 2 amber 66%", "People 1 project-purple 33%"};
        // The mentions run Shed, Ann, Band, Band, Bo, Shed. All three rows end at 2 of 6, and
        // although Band gets to two before the others, it stays last because it was mentioned
        // last.
        QTest::newRow("most mentioned first, ties by first mention")
            << QStringList{"Ann:person", "Shed:project:orange", "Band:project:lime", "Bo:person"}
            << QList<QList<int>>{{1, 0}, {2, 2, 3}, {1}}
            << QStringList{"Shed 2 project-orange 33%", "People 2 amber 33%", "Band 2 project-lime 33%"};
        // The kind is matched by case, so "Person" is not a person here.
        QTest::newRow("any other kind counts as a project")
            << QStringList{"Gym:place", "Ann:Person"} << QList<QList<int>>{{0, 1}}
            << QStringList{"Gym 1 project-white 50%", "Ann 1 project-white 50%"};
    }

    void rows()
    {
        QFETCH(QStringList, entities);
        QFETCH(QList<QList<int>>, entries);
        QFETCH(QStringList, rows);
        JournalStoreFixture fixture;
        QCOMPARE(describe(AttentionRows::attentionRows(mentions(fixture.context(), entities, entries))),
                 rows);
    }

    void segmentWidth_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<qreal>("width");
        // The share of the bar is 300 / 200 = 1.5, which is under the least width of 4.
        QTest::newRow("1 of 200 on 300 is the least") << qsizetype(1) << qsizetype(200) << qreal(4);
        QTest::newRow("the whole bar less the gap") << qsizetype(3) << qsizetype(3) << qreal(298);
        // A third of 300 is 100, and the gap of 2 leaves 98.
        QTest::newRow("a third") << qsizetype(1) << qsizetype(3) << qreal(98);
    }

    void segmentWidth()
    {
        QFETCH(qsizetype, count);
        QFETCH(qsizetype, total);
        QFETCH(qreal, width);
        QCOMPARE(AttentionRows::segmentWidth(count, total, 300), width);
    }
};

QTEST_MAIN(TestAttentionRows)
#include "TestAttentionRows.moc"
