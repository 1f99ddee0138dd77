/*
 * Searches small journals whose entries share their wording in pairs, so that the day an entry
 * lies on has to settle the order. Entries are inserted with a day, SearchIndex::update turns them
 * into chunks, and SearchIndex::search is given the day to count as today. The results are reduced
 * to entry titles before they are compared. The second test also moves an entry after it was
 * indexed and updates again.
 */
#include "features/SearchIndex.h"
#include "model/JournalRecords.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

// The journal search over the days of the entries: a question naming a day ("yesterday", "Christmas
// Eve", "the colder months") finds the entries of that day among those that say alike.
namespace {

// Inserts without saving. The returned entry stays with the context, and the caller may go on
// changing it there.
Entry* addDatedEntry(store::Context& context, const QString& title, const QString& text, const QDate& day)
{
    auto* entry = new Entry;
    entry->setId(QUuid::createUuid());
    entry->setTitle(title);
    entry->setText(text);
    entry->setDay(day.startOfDay());
    context.insert(entry);
    return entry;
}

// Cuts each match's text at the first ". ", because an entry's chunk starts with its title:
// "Monday. Did a run with Hana." gives "Monday". A title that itself holds ". " would come out
// shortened.
QStringList titles(const QList<SearchIndex::Match>& matches)
{
    QStringList list;
    for (const SearchIndex::Match& match : matches)
        list.append(match.text.section(QStringLiteral(". "), 0, 0));
    return list;
}

// Fixed, so that the expected days don't drift: "yesterday" is 29 June 2026, and "last Monday" is
// expected to be that same day.
const QDate kToday(2026, 6, 30); // a Tuesday

} // namespace

class TestSearchDays : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }
    void cleanup() { SearchIndex::resetEmbedding(); }

    void theDayDecides_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("first"); // the first matches, best first
        QTest::newRow("yesterday") << "Who did I go jogging with yesterday?" << QStringList{"Monday"};
        QTest::newRow("last Monday") << "Who did I run with last Monday?" << QStringList{"Monday"};
        // Both Eves have the same text, so the day has to bring them forward, the nearer one
        // (2025) before the one of 2024.
        QTest::newRow("the last Christmas Eve")
            << "Who phoned me about relocating on Christmas Eve?" << QStringList{"Eve", "Eve before"};
        QTest::newRow("the colder months") << "Did I swim in the canal during the colder months?"
                                           << QStringList{"Winter swim", "Summer swim"};
    }

    void theDayDecides()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, first);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        // Shares its text with "Monday" and lies exactly a week earlier, also on a Monday. It is
        // the entry that a search blind to the date could just as well put first.
        addDatedEntry(context, QStringLiteral("Week before"), QStringLiteral("Did a run with Hana."),
                      QDate(2026, 6, 22));
        addDatedEntry(context, QStringLiteral("Monday"), QStringLiteral("Did a run with Hana."),
                      QDate(2026, 6, 29));
        addDatedEntry(context, QStringLiteral("Eve before"), QStringLiteral("Dev called about the move."),
                      QDate(2024, 12, 24));
        addDatedEntry(context, QStringLiteral("Eve"), QStringLiteral("Dev called about the move."),
                      QDate(2025, 12, 24));
        addDatedEntry(context, QStringLiteral("Summer swim"),
                      QStringLiteral("Went for a swim along the canal."), QDate(2025, 7, 20));
        addDatedEntry(context, QStringLiteral("Winter swim"),
                      QStringLiteral("Went for a swim along the canal."), QDate(2026, 1, 20));
        addDatedEntry(context, QStringLiteral("Bills"), QStringLiteral("Paid the phone bill at last."),
                      QDate(2026, 1, 21));
        SearchIndex::update(context);
        const QStringList found = titles(SearchIndex::search(question, context, 14, 3, kToday));
        // Compares no more than the leading titles a row names; what follows them is left open.
        QCOMPARE(found.mid(0, first.size()), first);
    }

    // A chunk's vector carries its entry's day: when the entry moves to another day, its chunks are
    // embedded again for that day (and carry it), although their text is the same.
    void anEntryMovedToAnotherDayIsFoundThere()
    {
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        addDatedEntry(context, QStringLiteral("Other"), QStringLiteral("Did a run with Hana."),
                      QDate(2026, 6, 22));
        Entry* moved = addDatedEntry(context, QStringLiteral("Moved"), QStringLiteral("Did a run with Hana."),
                                     QDate(2026, 6, 15));
        SearchIndex::update(context);
        const QString question = QStringLiteral("Who did I run with yesterday?");
        // Asked on 23 June, "yesterday" is 22 June, the day of "Other". "Moved" still lies on 15
        // June.
        QCOMPARE(titles(SearchIndex::search(question, context, 14, 3, QDate(2026, 6, 23))).first(),
                 QStringLiteral("Other"));

        SearchIndex::watch(context);
        moved->setDay(QDate(2026, 6, 29).startOfDay());
        context.save();
        SearchIndex::update(context);
        // The same question asked a week later: "yesterday" is now 29 June, the day the entry has
        // just been moved to.
        const QList<SearchIndex::Match> matches = SearchIndex::search(question, context, 14, 3, kToday);
        QCOMPARE(titles(matches).first(), QStringLiteral("Moved"));
        QCOMPARE(matches.first().day, QDate(2026, 6, 29).startOfDay());
        for (SearchChunk* chunk : context.fetch<SearchChunk>()) {
            if (chunk->entryID() == moved->id())
                QCOMPARE(chunk->vector(), SearchIndex::vectorData(*SentenceEmbedding::english()->vectorOnDay(
                                              chunk->text(), QDate(2026, 6, 29))));
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchDays)
#include "TestSearchDays.moc"
