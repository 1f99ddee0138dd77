/*
 * Checks which people the panel picks, in what order and with which entry title, then the loop
 * lines and the hint. makePeople turns short strings into people, tags and entries in a store.
 * topPeople is called first with the people alone, then with the hash that lastMentions reads from
 * the context, before and after saving, and both forms must give the same rows. The loops test
 * reuses makePeople for people without mentions.
 */
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/Signal.h"
#include "screens/logic/PeopleLoops.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

// A person written "Name:mentions", each mention "title@day" (days before 1 March 2026) in the
// order the tags were made, or "-" for a tag without an entry: "Ann:Walk@3,Tea@1" was mentioned
// in "Walk" three days before and later tagged in "Tea" one day before.
QList<Entity*> makePeople(store::Context& context, const QStringList& shapes)
{
    const QDate base(2026, 3, 1);
    // Entries are keyed by the whole mention, such as Walk@3, so people who share that text within
    // one call share one entry.
    QHash<QString, Entry*> entries;
    QList<Entity*> people;
    for (const QString& row : shapes) {
        const QStringList parts = row.split(QLatin1Char(':'));
        auto* person = new Entity;
        person->setId(QUuid::createUuid());
        person->setKindRaw(QStringLiteral("person"));
        person->setName(parts[0]);
        context.insert(person);
        // "Ann:" has nothing after the colon. Splitting an empty string would give one empty
        // mention, and titleDay[1] below would then be out of range, so the list is left empty
        // instead.
        const QStringList mentions =
            parts.value(1).isEmpty() ? QStringList{} : parts[1].split(QLatin1Char(','));
        for (const QString& mention : mentions) {
            auto* tag = new Tag;
            context.insert(tag);
            tag->setLinkedEntity(person);
            // The tag is already linked to the person here, so a dash leaves a tag with no entry
            // and therefore no day.
            if (mention == QLatin1String("-"))
                continue;
            // operator[] adds a null pointer for a new key, and the reference lets the new entry
            // be stored straight in the hash. Nothing else is added to the hash while the
            // reference is in use.
            Entry*& entry = entries[mention];
            if (!entry) {
                const QStringList titleDay = mention.split(QLatin1Char('@'));
                entry = new Entry;
                entry->setTitle(titleDay[0]);
                entry->setDay(QDateTime(base.addDays(-titleDay[1].toInt()), QTime(0, 0)));
                context.insert(entry);
            }
            tag->setEntry(entry);
        }
        people.append(person);
    }
    return people;
}

} // namespace

// Who the people and loops panel shows, with which entry, and the loops beside them.
class TestPeopleLoops : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void topPeople_data()
    {
        QTest::addColumn<QStringList>("people"); // in name order, as the home screen gives them
        QTest::addColumn<QStringList>("shown");  // "name" or "name / last entry title"
        QTest::newRow("of five, the three latest, latest first")
            << QStringList{"Ann:A@5", "Bea:B@1", "Cat:C@4", "Dan:D@2", "Eve:E@3"}
            << QStringList{"Bea / B", "Dan / D", "Eve / E"};
        QTest::newRow("never mentioned come after, in name order")
            << QStringList{"Ann:", "Bea:", "Cat:C@9"} << QStringList{"Cat / C", "Ann", "Bea"};
        // Dan is latest at one day back, Ann and Bea tie at two and keep their given order, and
        // Cat at three comes fourth and drops out.
        QTest::newRow("same day in name order") << QStringList{"Ann:A@2", "Bea:B@2", "Cat:C@3", "Dan:D@1"}
                                                << QStringList{"Dan / D", "Ann / A", "Bea / B"};
        QTest::newRow("tags without entries: no title, never mentioned")
            << QStringList{"Ann:-,-", "Bea:B@30"} << QStringList{"Bea / B", "Ann"};
        // Old is tagged last but its day is six days earlier, so the entry's day decides and tag
        // order does not.
        QTest::newRow("the latest day's entry even when an older one was tagged later")
            << QStringList{"Ann:New@1,Old@7"} << QStringList{"Ann / New"};
        QTest::newRow("of two entries of one day, the first tagged")
            << QStringList{"Ann:Morning@1,Evening@1"} << QStringList{"Ann / Morning"};
        QTest::newRow("nobody") << QStringList{} << QStringList{};
    }

    void topPeople()
    {
        QFETCH(QStringList, people);
        QFETCH(QStringList, shown);
        JournalStoreFixture fixture;
        const QList<Entity*> given = makePeople(fixture.context(), people);
        QStringList lines;
        for (const Entity* person : PeopleLoops::topPeople(given)) {
            const std::optional<QString> title = PeopleLoops::lastEntryTitle(*person);
            lines << (title ? person->name() + QStringLiteral(" / ") + *title : person->name());
            // Having no entry must read as the distant past, which fits such people's place behind
            // those with an entry.
            if (!title)
                QCOMPARE(PeopleLoops::lastMention(*person), store::distantPast());
        }
        QCOMPARE(lines, shown);

        // The same read from the store's tags and entry days, unsaved and saved.
        for (bool saved : {false, true}) {
            if (saved)
                fixture.context().save();
            // Read again on each pass, because the people's keys below are also read anew after
            // the save and have to match the keys in this hash.
            const QHash<qint64, PeopleLoops::LastMention> mentions =
                PeopleLoops::lastMentions(fixture.context());
            QStringList read;
            for (const Entity* person : PeopleLoops::topPeople(given, mentions)) {
                // A person absent from the hash was never mentioned; tags without entries, as in
                // "Ann:-,-", must not add one.
                const auto mention = mentions.constFind(person->persistentIdentifier().key);
                read << (mention == mentions.cend()
                             ? person->name()
                             : person->name() + QStringLiteral(" / ") +
                                   fixture.context().record<Entry>(mention->entry)->title());
            }
            QCOMPARE(read, shown);
        }
    }

    void loops_data()
    {
        QTest::addColumn<QStringList>("loops"); // texts, newest first
        QTest::addColumn<int>("people");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("hint");
        QTest::newRow("three loops show two")
            << QStringList{"Call the bank", "Book MOT", "Reply to Ann"} << 0
            << QStringList{"Loop · Call the bank", "Loop · Book MOT"} << false;
        QTest::newRow("an empty loop") << QStringList{""} << 1 << QStringList{"Loop · "} << false;
        // The cut to kLoopTextShown applies to the loop's own 25,000 characters, so the prefix is
        // not counted in the limit.
        QTest::newRow("a long loop: as much as its line shows")
            << QStringList{QStringLiteral("call ").repeated(5000)} << 1
            << QStringList{QStringLiteral("Loop · ") +
                           QStringLiteral("call ").repeated(5000).left(PeopleLoops::kLoopTextShown)}
            << false;
        QTest::newRow("people, no loops: no hint") << QStringList{} << 2 << QStringList{} << false;
        QTest::newRow("neither: the hint") << QStringList{} << 0 << QStringList{} << true;
    }

    void loops()
    {
        QFETCH(QStringList, loops);
        QFETCH(int, people);
        QFETCH(QStringList, lines);
        QFETCH(bool, hint);
        JournalStoreFixture fixture;
        QList<Signal*> signalList;
        for (const QString& text : loops) {
            auto* loop = new Signal;
            loop->setKindRaw(QStringLiteral("loop"));
            loop->setText(text);
            fixture.context().insert(loop);
            signalList.append(loop);
        }
        QStringList shapes;
        for (int i = 0; i < people; ++i)
            shapes << QStringLiteral("P%1:").arg(i);
        const QList<Entity*> persons = makePeople(fixture.context(), shapes);
        QCOMPARE(PeopleLoops::loopLines(signalList), lines);
        // The hint needs both lists empty: three loops with no people hide it, and so do two
        // people with no loops.
        QCOMPARE(PeopleLoops::showsHint(PeopleLoops::topPeople(persons), signalList), hint);
    }
};

QTEST_MAIN(TestPeopleLoops)
#include "TestPeopleLoops.moc"
