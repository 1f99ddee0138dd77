/*
 * Queries the store for keys and single columns, so that no Entry object is made for a row. The
 * listing functions walk the days in descending order and yield keys; titlesFrom() and named()
 * return hashes that a caller joins to those rows by key. keyOf() goes the other way, from an id
 * to a key.
 */
#include "screens/logic/JournalSpaceReads.h"

#include "model/Entry.h"
#include "platform/store/Aggregate.h"
#include "platform/store/Context.h"
#include "platform/store/Selection.h"

namespace {

const QString kReadsEntryDay = QStringLiteral("day");
const QString kReadsEntryTitle = QStringLiteral("title");
const QString kReadsEntryId = QStringLiteral("id");

QString readsEntryEntity()
{
    return Entry::entityDescription()->name;
}

} // namespace

namespace JournalSpaceReads {

QList<Listed> listed(store::Context& context)
{
    QList<Listed> rows;
    store::Aggregate(context, readsEntryEntity())
        .visit(kReadsEntryDay, false, [&rows](qint64 key, const QVariant& day) {
            rows.append({key, day.toDateTime()});
            // Returning true keeps the walk going to the last entry.
            return true;
        });
    return rows;
}

QList<Listed> listedHead(store::Context& context, qint64 through, qsizetype more)
{
    QList<Listed> rows;
    bool found = false;
    store::Aggregate(context, readsEntryEntity())
        .visit(kReadsEntryDay, false, [&](qint64 key, const QVariant& day) {
            rows.append({key, day.toDateTime()});
            // Once set, this stays set, so the rows after `through` count as the extra ones. A
            // `through` of 0 sets it on the first row.
            found = found || through == 0 || key == through;
            // The countdown starts only once the entry is found, because || stops early before
            // that. With `through` 0 and `more` 2, the rows see 2, 1 and 0, and the walk ends with
            // three rows kept.
            return !found || more-- > 0;
        });
    return rows;
}

qsizetype count(store::Context& context)
{
    return qsizetype(store::Aggregate(context, readsEntryEntity()).count());
}

QHash<qint64, QString> titlesFrom(store::Context& context, const QDateTime& day)
{
    QHash<qint64, QString> titles;
    // The bound is inclusive, so entries that share `day` exactly get their titles too, even those
    // that listedHead() stopped short of.
    store::Selection(context, readsEntryEntity(),
                     {{kReadsEntryDay, store::Condition::Op::GreaterOrEqual, day}})
        .read({kReadsEntryTitle}, [&titles](qint64 key, const QVariantList& values) {
            titles.insert(key, values[0].toString());
        });
    return titles;
}

QHash<qint64, Named> named(store::Context& context)
{
    QHash<qint64, Named> named;
    context.scan(readsEntryEntity(), {kReadsEntryTitle, kReadsEntryId},
                 [&named](qint64 key, const QVariantList& values) {
                     named.insert(key, {values[0].toString(), values[1].toUuid()});
                 });
    return named;
}

qint64 keyOf(store::Context& context, const QUuid& id)
{
    const QList<qint64> keys = store::Aggregate(context, readsEntryEntity(), {{kReadsEntryId, {}, id}})
                                   .keys({{kReadsEntryDay, false}}, 1);
    // Keys come newest day first and only one is asked for; an empty result falls back to 0.
    return keys.value(0);
}

} // namespace JournalSpaceReads
