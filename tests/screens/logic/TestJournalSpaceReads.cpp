#include "model/Entry.h"
#include "screens/logic/JournalSpaceReads.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/model/UnsavedChange.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

const QDateTime kFirstDay(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);

// "title|days after the first day" in the store's order; equal days tie.
const QStringList kStored{
    "Garden|5", "Bread|9", "|5", "Boat|12", "Kiln|5", "Loft|30", "Tea|1", "Walk|20", "Canal|9",
};

Entry* addEntry(store::Context& context, const QString& line)
{
    const QStringList parts = line.split(QLatin1Char('|'));
    auto* entry = new Entry;
    entry->setId(QUuid::createUuid());
    entry->setTitle(parts.value(0));
    entry->setDay(kFirstDay.addDays(parts.value(1).toInt()));
    context.insert(entry);
    return entry;
}

Entry* entryTitled(store::Context& context, const QString& title)
{
    for (Entry* entry : context.fetch<Entry>()) {
        if (entry->title() == title)
            return entry;
    }
    return nullptr;
}

void apply(store::Context& context, UnsavedChange change)
{
    switch (change) {
    case UnsavedChange::None:
        return;
    case UnsavedChange::Held:
        context.fetch<Entry>(store::FetchDescriptor().where(QStringLiteral("day"), kFirstDay.addDays(5)));
        return;
    case UnsavedChange::Inserted:
        // A newest entry, one tied with stored ones, one in the middle.
        addEntry(context, QStringLiteral("Fresh|40"));
        addEntry(context, QStringLiteral("Twin|5"));
        addEntry(context, QStringLiteral("Middle|10"));
        return;
    case UnsavedChange::Edited:
        // A title, days that move entries, an id given to another entry.
        entryTitled(context, QStringLiteral("Bread"))->setTitle(QStringLiteral("Rye"));
        entryTitled(context, QStringLiteral("Tea"))->setDay(kFirstDay.addDays(50));
        entryTitled(context, QStringLiteral("Loft"))->setDay(kFirstDay.addDays(5));
        entryTitled(context, QStringLiteral("Walk"))
            ->setId(entryTitled(context, QStringLiteral("Kiln"))->id());
        return;
    case UnsavedChange::Deleted:
        // The newest entry and one of three tied ones deleted.
        context.remove(entryTitled(context, QStringLiteral("Loft")));
        context.remove(entryTitled(context, QStringLiteral("Garden")));
        return;
    }
}

} // namespace

// The Journal space's reads give what a fetch of every entry sorted by day, newest first, gives: the
// order, the days, the titles and ids, saved or not.
class TestJournalSpaceReads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void readsAsEveryEntryGives_data() { addUnsavedChangeRows(); }

    void readsAsEveryEntryGives()
    {
        QFETCH(UnsavedChange, change);
        JournalStoreFixture fixture;
        for (const QString& line : kStored)
            addEntry(fixture.context(), line);
        store::Context& context = fixture.saveAndReopen();
        apply(context, change);

        // Every read first, while only what the change made is in memory; then the fetch.
        const QList<JournalSpaceReads::Listed> listed = JournalSpaceReads::listed(context);
        const qsizetype count = JournalSpaceReads::count(context);
        const auto named = JournalSpaceReads::named(context);
        QList<QList<JournalSpaceReads::Listed>> heads;
        QList<QHash<qint64, QString>> titles;
        for (const JournalSpaceReads::Listed& entry : listed) {
            heads.append(JournalSpaceReads::listedHead(context, entry.key, 2));
            titles.append(JournalSpaceReads::titlesFrom(context, entry.day));
        }
        const QList<JournalSpaceReads::Listed> first = JournalSpaceReads::listedHead(context, 0, 3);
        const QList<JournalSpaceReads::Listed> unknown = JournalSpaceReads::listedHead(context, -5, 1);
        QList<qint64> keyOfId;
        for (const JournalSpaceReads::Listed& entry : listed)
            keyOfId.append(JournalSpaceReads::keyOf(context, named.value(entry.key).id));
        const qint64 keyOfNone = JournalSpaceReads::keyOf(context, QUuid::createUuid());

        const QList<Entry*> every =
            context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day"), false));
        QCOMPARE(listed.size(), every.size());
        QCOMPARE(count, every.size());
        QCOMPARE(named.size(), every.size());
        for (qsizetype row = 0; row < every.size(); ++row) {
            const Entry* entry = every[row];
            const qint64 key = entry->persistentIdentifier().key;
            QCOMPARE(listed[row].key, key);
            QCOMPARE(listed[row].day, entry->day());
            QCOMPARE(named.value(key).title, entry->title());
            QCOMPARE(named.value(key).id, entry->id());
            QCOMPARE(heads[row], listed.first(std::min(row + 3, listed.size())));
            // The head down to that day and the entries tied with it.
            qsizetype through = row + 1;
            while (through < every.size() && every[through]->day() == entry->day())
                ++through;
            QCOMPARE(titles[row].size(), through);
            for (qsizetype above = 0; above < through; ++above)
                QCOMPARE(titles[row].value(listed[above].key), every[above]->title());
            // The first in the list with that id.
            const auto firstWithId = std::find_if(
                every.cbegin(), every.cend(), [&](const Entry* other) { return other->id() == entry->id(); });
            QCOMPARE(keyOfId[row], (*firstWithId)->persistentIdentifier().key);
        }
        QCOMPARE(first, listed.first(4));
        QCOMPARE(unknown, listed);
        QCOMPARE(keyOfNone, 0);
    }
};

QTEST_GUILESS_MAIN(TestJournalSpaceReads)
#include "TestJournalSpaceReads.moc"
