/*
 * Checks which entities LifeMap draws, where it puts their nodes and in what colour, and the texts
 * of its side panel. Tests that need stored data open a store of their own, fill it through the
 * helpers below and hand LifeMap what they stored or fetched. Tags tie the parts together:
 * mention() links an entity to an entry or to none, and these links decide the order of people,
 * the mention rows and the mention count. Node positions and colours are worked out without a
 * store.
 */
#include "model/Entity.h"
#include "model/TodoItem.h"
#include "screens/logic/LifeMap.h"
#include "screens/logic/NameOrder.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

// "name:kind:status" (status optional), stored in this order.
QList<Entity*> storeEntities(store::Context& context, const QStringList& lines)
{
    QList<Entity*> entities;
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(':'));
        auto* entity = new Entity;
        entity->setId(QUuid::createUuid());
        entity->setName(parts.value(0));
        entity->setKindRaw(parts.value(1));
        // value() gives an empty string for a missing field, where an index would be out of range,
        // so "Ann:person" is stored with an empty status.
        entity->setStatusRaw(parts.value(2));
        context.insert(entity);
        entities.append(entity);
    }
    return entities;
}

// The query's order (by name, as stored), then the order people read names in.
QList<Entity*> byName(store::Context& context)
{
    return NameOrder::sorted(
        context.fetch<Entity>(store::FetchDescriptor().sortedBy(QStringLiteral("name"))));
}

QStringList names(const QList<Entity*>& entities)
{
    QStringList list;
    for (const Entity* entity : entities)
        list << entity->name();
    return list;
}

Entry* addEntry(store::Context& context, const QString& title, const QDate& day)
{
    auto* entry = new Entry;
    entry->setId(QUuid::createUuid());
    entry->setTitle(title);
    entry->setDay(QDateTime(day, QTime(0, 0)));
    context.insert(entry);
    return entry;
}

// A null entry makes a tag that is linked to the entity alone. Such tags still count when people
// are put in order, as the people() test relies on, but not in mentionCount(): two of them give
// "// 0 mentions".
void mention(store::Context& context, Entity* entity, Entry* entry)
{
    auto* tag = new Tag;
    context.insert(tag);
    tag->setLinkedEntity(entity);
    tag->setEntry(entry);
}

} // namespace

// Which projects and people the life map draws, where, and what its side panel says of each.
class TestLifeMapLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void projects_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("drawn");
        // Zed is stored first yet falls outside the eight, and anchor is stored last yet leads:
        // the limit applies after sorting, and small letters do not sort behind capitals.
        QTest::newRow("nine give the first eight by name, case ignored")
            << QStringList{"Zed:project", "Hut:project", "Bee:project", "Cog:project",   "Dam:project",
                           "Elm:project", "Fig:project", "Gum:project", "anchor:project"}
            << QStringList{"anchor", "Bee", "Cog", "Dam", "Elm", "Fig", "Gum", "Hut"};
        // A parked project stays on the map; the projects of the first row, with no status at all,
        // are drawn as well.
        QTest::newRow("parked drawn, archived and killed not, people apart")
            << QStringList{"Aft:project:parked", "Bow:project:archived", "Cab:project:killed",
                           "Dot:project:active", "Eve:person"}
            << QStringList{"Aft", "Dot"};
    }

    void projects()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, drawn);
        JournalStoreFixture fixture;
        storeEntities(fixture.context(), stored);
        const QList<Entity*> shown = LifeMap::projects(byName(fixture.context()));
        QCOMPARE(names(shown), drawn);
    }

    void people_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QList<int>>("tags"); // linked tags of each stored entity
        QTest::addColumn<QStringList>("drawn");
        // Cy leads with 5, Ann and Dee share 2 and go by name, and bob is drawn with 0. Hub has
        // the most tags but is a project.
        QTest::newRow("most mentions first, equal counts by name")
            << QStringList{"Dee:person", "bob:person", "Ann:person", "Cy:person", "Hub:project"}
            << QList<int>{2, 0, 2, 5, 9} << QStringList{"Cy", "Ann", "Dee", "bob"};
        QStringList thirteen;
        for (char letter = 'A'; letter < 'A' + 13; ++letter)
            thirteen << QStringLiteral("%1:person:archived").arg(QLatin1Char(letter));
        // All thirteen have no tags, so the names decide and M, the last, is dropped. Archived
        // people are kept, unlike archived projects.
        QTest::newRow("thirteen give twelve, whatever their status")
            << thirteen << QList<int>(13, 0)
            << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
    }

    void people()
    {
        QFETCH(QStringList, stored);
        QFETCH(QList<int>, tags);
        QFETCH(QStringList, drawn);
        JournalStoreFixture fixture;
        const QList<Entity*> entities = storeEntities(fixture.context(), stored);
        for (qsizetype i = 0; i < entities.size(); ++i) {
            for (int t = 0; t < tags[i]; ++t)
                mention(fixture.context(), entities[i], nullptr);
        }
        const QList<Entity*> shown = LifeMap::people(byName(fixture.context()));
        QCOMPARE(names(shown), drawn);
        QCOMPARE(LifeMap::headerMeta(0, shown.size()),
                 QStringLiteral("// 0 projects \u00B7 %1 people").arg(drawn.size()));
    }

    void nodePoint_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("person");
        QTest::addColumn<QPointF>("point");
        // A map of 1000 by 800: centre (500, 400), R 400.
        QTest::newRow("one project straight above") << 0 << 1 << false << QPointF(500, 232);
        // Two projects sit half a turn apart, each 168 from the centre: 400 - 168 = 232 above and
        // 400 + 168 = 568 below.
        QTest::newRow("first of two projects above") << 0 << 2 << false << QPointF(500, 232);
        QTest::newRow("second of two projects below") << 1 << 2 << false << QPointF(500, 568);
        // People lie further out, at 344 from the centre: x = 500 + 344 sin 15° = 589.03 and y =
        // 400 - 344 cos 15° = 67.72.
        QTest::newRow("one person 15 degrees clockwise from above")
            << 0 << 1 << true << QPointF(589.0337515152671, 67.7215157565605);
    }

    void nodePoint()
    {
        QFETCH(int, k);
        QFETCH(int, n);
        QFETCH(bool, person);
        QFETCH(QPointF, point);
        const QPointF at = LifeMap::nodePoint(k, n, QSizeF(1000, 800),
                                              person ? LifeMap::Ring::people : LifeMap::Ring::projects);
        // Sines and cosines carry rounding, so the point only has to match within 1e-9. The
        // message prints 17 significant digits, enough to tell any two doubles apart.
        QVERIFY2(std::abs(at.x() - point.x()) < 1e-9 && std::abs(at.y() - point.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(at.x(), 0, 'g', 17).arg(at.y(), 0, 'g', 17)));
    }

    void nodeColor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("colorKey"); // "-" for none
        QTest::addColumn<QString>("asset");
        QTest::newRow("named colour") << "project"
                                      << "teal"
                                      << "project-teal";
        QTest::newRow("older alias") << "project"
                                     << "violet"
                                     << "project-purple";
        QTest::newRow("sky") << "project"
                             << "sky"
                             << "project-white";
        QTest::newRow("no key") << "project"
                                << "-"
                                << "project-white";
        // The kind wins over the key: a person stays amber even with teal set.
        QTest::newRow("person") << "person"
                                << "teal"
                                << "amber";
    }

    void nodeColor()
    {
        QFETCH(QString, kind);
        QFETCH(QString, colorKey);
        QFETCH(QString, asset);
        Entity entity;
        entity.setKindRaw(kind);
        // "-" leaves the key as a new Entity has it, rather than storing a dash.
        if (colorKey != QLatin1String("-"))
            entity.setColorKey(colorKey);
        QCOMPARE(LifeMap::nodeColorAsset(entity), asset);
    }

    void openTodos_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("open");
        QTest::addColumn<QString>("text"); // "-" for no block
        // Seven are open but five are listed, with nothing to say that more exist.
        QTest::newRow("first five open by sort order")
            << "project" << 7 << "\u2022 Open 1\n\u2022 Open 2\n\u2022 Open 3\n\u2022 Open 4\n\u2022 Open 5";
        // None open still gives a block, with the text None; a person gets no block at all, though
        // the seven to-dos are attached to it.
        QTest::newRow("none open") << "project" << 0 << "None";
        QTest::newRow("a person gets no block") << "person" << 7 << "-";
    }

    void openTodos()
    {
        QFETCH(QString, kind);
        QFETCH(int, open);
        QFETCH(QString, text);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        const QList<Entity*> entities = storeEntities(context, {"Mine:" + kind, "Other:project"});
        const auto addTodo = [&](const QString& title, double sortOrder, Entity* project, bool done) {
            auto* todo = new TodoItem(QUuid::createUuid(), title, TodoSource::Typed,
                                      QDateTime::currentDateTime(), QDateTime::currentDateTime(), sortOrder);
            context.insert(todo);
            todo->setProject(project);
            if (done)
                todo->setCompletedAt(QDateTime::currentDateTime());
        };
        // Stored out of order; the done one and the other project's come first by sort order.
        addTodo(QStringLiteral("Done"), 0, entities[0], true);
        // Sort orders 0, 0.5 and 0.7 all come before 1. If the five were counted before the
        // filter, these would take three places and the list would end at Open 2.
        addTodo(QStringLiteral("Elsewhere"), 0.5, entities[1], false);
        addTodo(QStringLiteral("Loose"), 0.7, nullptr, false);
        for (int i = open; i >= 1; --i)
            addTodo(QStringLiteral("Open %1").arg(i), i, entities[0], false);
        const QList<TodoItem*> todos =
            context.fetch<TodoItem>(store::FetchDescriptor().sortedBy(QStringLiteral("sortOrder")));
        const std::optional<QString> shown = LifeMap::openTodosText(*entities[0], todos);
        QCOMPARE(shown.value_or(QStringLiteral("-")), text);
    }

    void mentions_data()
    {
        QTest::addColumn<QStringList>("tags"); // the entry each tag is in, in tag order; "-" for none
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("meta");
        QTest::newRow("tags without entries") << QStringList{"-", "-"} << QStringList{} << "// 0 mentions";
        QTest::newRow("one mention stays plural")
            << QStringList{"Mon"} << QStringList{"Mon"} << "// 1 mentions";
        // The count goes by tags and the rows by entries, so the same entry twice gives 2 mentions
        // and one row.
        QTest::newRow("two tags in one entry make one row")
            << QStringList{"Mon", "Mon"} << QStringList{"Mon"} << "// 2 mentions";
        // Wed and Wed too share 16 December, so their tags' order decides; Tue was tagged between
        // them but its earlier day puts it below both.
        QTest::newRow("newest first, one day in tag order")
            << QStringList{"Mon", "Wed", "Tue", "Wed too"} << QStringList{"Wed", "Wed too", "Tue", "Mon"}
            << "// 4 mentions";
    }

    void mentions()
    {
        QFETCH(QStringList, tags);
        QFETCH(QStringList, rows);
        QFETCH(QString, meta);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        Entity* person = storeEntities(context, {"Ann:person"}).first();
        const QMap<QString, QDate> days{{"Mon", QDate(2026, 12, 14)},
                                        {"Tue", QDate(2026, 12, 15)},
                                        {"Wed", QDate(2026, 12, 16)},
                                        {"Wed too", QDate(2026, 12, 16)}};
        QMap<QString, Entry*> entries;
        for (const QString& title : tags) {
            if (title == QLatin1String("-")) {
                mention(context, person, nullptr);
                continue;
            }
            // A repeated title reuses its entry. A second entry named Mon would show as a second
            // row and break the case of two tags in one entry.
            if (!entries.contains(title))
                entries[title] = addEntry(context, title, days[title]);
            mention(context, person, entries[title]);
        }
        QStringList titles;
        for (const Entry* entry : LifeMap::mentionedEntries(*person))
            titles << entry->title();
        QCOMPARE(titles, rows);
        QCOMPARE(LifeMap::mentionsMeta(LifeMap::mentionCount(*person)), meta);
        QCOMPARE(LifeMap::kindTitle(*person), QStringLiteral("Person"));
        // The person is the sole entity stored, so this checks that an id that is present finds
        // its entity.
        QCOMPARE(LifeMap::selectedEntity(context.fetch<Entity>(), person->id()), person);
    }
};

QTEST_MAIN(TestLifeMapLogic)
#include "TestLifeMapLogic.moc"
