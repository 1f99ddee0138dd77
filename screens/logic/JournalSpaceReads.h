#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace store {
class Context;
}

// What the Journal space reads from the store to list its entries, without making a record per entry:
// how many there are and the newest few's keys and days from the days' index alone, their titles from
// their rows, and every key, day, title and id for the rest. Each sees the context's pending inserts,
// deletes and changes. Throw store::StoreError.
namespace JournalSpaceReads {

struct Listed {
    qint64 key = 0;
    QDateTime day;

    friend bool operator==(const Listed&, const Listed&) = default;
};

// Every entry newest first; of entries on one day, the smaller key first (as a fetch sorted by day
// lists them); entries without a day last.
QList<Listed> listed(store::Context& context);
// The head of listed() down to the entry with key `through` (the first when it is 0) and `more` entries
// after it, read only as far as that; all of listed() when it has no such entry.
QList<Listed> listedHead(store::Context& context, qint64 through, qsizetype more);
// How many entries listed() gives.
qsizetype count(store::Context& context);

// The titles of the entries of `day` and later, by key: the head of listed() down to `day`.
QHash<qint64, QString> titlesFrom(store::Context& context, const QDateTime& day);

struct Named {
    QString title;
    QUuid id;
};
// Every entry's title and id, by key.
QHash<qint64, Named> named(store::Context& context);

// The key of the first entry in listed() order whose id is `id`; 0 when there is none.
qint64 keyOf(store::Context& context, const QUuid& id);

} // namespace JournalSpaceReads
