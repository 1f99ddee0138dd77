/*
 * Checks which entry JournalSpace picks from a newest-first list and an optional id, and how it
 * words counts, titles and dates. Qt Test runs each test function once per row of the matching
 * _data function. The text rows already call JournalSpace while the table is filled, so the test
 * body only compares two strings. The date rows need the British default locale, which
 * initTestCase sets before a data function runs.
 */
#include "model/Entry.h"
#include "screens/logic/JournalSpace.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QTest>

// Which entry the journal page holds, and the texts of the list and the page.
class TestJournalSpaceLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // Dates and times follow the locale: these read as a British one writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void selectedEntry_data()
    {
        QTest::addColumn<int>("entries");       // newest first, titled "0", "1", …
        QTest::addColumn<QString>("selection"); // "" none, "stale", or an entry's title
        QTest::addColumn<QString>("shown");     // title of the entry shown; "" none
        QTest::newRow("matching id") << 3 << "2"
                                     << "2";
        QTest::newRow("stale id shows the newest") << 3 << "stale"
                                                   << "0";
        QTest::newRow("no id shows the newest") << 3 << ""
                                                << "0";
        QTest::newRow("no entries") << 0 << "stale"
                                    << "";
    }

    void selectedEntry()
    {
        QFETCH(int, entries);
        QFETCH(QString, selection);
        QFETCH(QString, shown);
        JournalStoreFixture fixture;
        QList<Entry*> list;
        std::optional<QUuid> id;
        // A new random id belongs to no entry made below, so there is an id to look for but
        // nothing to find. With an empty selection the optional stays unset.
        if (selection == QLatin1String("stale"))
            id = QUuid::createUuid();
        for (int i = 0; i < entries; ++i) {
            auto* entry = new Entry;
            entry->setId(QUuid::createUuid());
            entry->setTitle(QString::number(i));
            fixture.context().insert(entry);
            list.append(entry);
            // Row "2" keeps the id of the oldest of three entries, so a fallback to the newest
            // would give "0" and fail.
            if (entry->title() == selection)
                id = entry->id();
        }
        Entry* entry = JournalSpace::selectedEntry(list, id);
        // No entry becomes a null string, which Qt compares equal to the row's empty one.
        QCOMPARE(entry ? entry->title() : QString(), shown);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no entries") << JournalSpace::entriesMeta(0) << "// 0 entries";
        QTest::newRow("one entry stays plural") << JournalSpace::entriesMeta(1) << "// 1 entries";
        QTest::newRow("empty title") << JournalSpace::displayTitle({}) << "Untitled";
        QTest::newRow("title as stored") << JournalSpace::displayTitle("quiet walk") << "quiet walk";
        const QString longest(JournalSpace::kLongestTitle, QLatin1Char('x'));
        // Exactly kLongestTitle characters pass without an ellipsis: the limit is inclusive.
        QTest::newRow("longest title as stored") << JournalSpace::displayTitle(longest) << longest;
        QTest::newRow("a megabyte title cut")
            << JournalSpace::displayTitle(QString(1 << 20, QLatin1Char('x'))) << longest + QChar(0x2026);
        // An emoji across the cut is left out whole.
        const QString pairs = QString(JournalSpace::kLongestTitle - 1, QLatin1Char('x')) +
                              QString::fromUtf8("\xF0\x9F\x8C\x8A\xF0\x9F\x8C\x8A");
        // Here kLongestTitle - 1 letters are followed by two emoji of two UTF-16 units each, so a
        // cut at kLongestTitle would keep half of the first. The result is one unit shorter, plus
        // the ellipsis.
        QTest::newRow("cut between whole characters")
            << JournalSpace::displayTitle(pairs)
            << QString(JournalSpace::kLongestTitle - 1, QLatin1Char('x')) + QChar(0x2026);
        const QDateTime day(QDate(2026, 12, 15), QTime(0, 0));
        QTest::newRow("row date") << JournalSpace::rowDate(day) << "TUE 15 DEC";
        QTest::newRow("page date") << JournalSpace::pageDate(day) << "TUESDAY 15 DECEMBER 2026";
    }

    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

QTEST_MAIN(TestJournalSpaceLogic)
#include "TestJournalSpaceLogic.moc"
