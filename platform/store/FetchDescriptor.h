#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace store {

class Record;

struct SortDescriptor {
    QString property;
    bool ascending = true;
};

// What a fetch or a live query asks for: an optional equality predicate on one property and an
// optional sort by one or more properties. Sorting is stable and ties keep insertion order; none
// sorts before every value; strings compare by UTF-16 code units, case-sensitively (QString::compare),
// so the order never depends on the machine's locale. Predicate values are in accessor form; a null
// QVariant matches none.
struct FetchDescriptor {
    QString predicateProperty;
    QVariant predicateValue;
    Record* predicateRecord = nullptr; // for a to-one predicate
    bool hasPredicate = false;
    QList<SortDescriptor> sortBy;

    FetchDescriptor& where(const QString& property, const QVariant& value)
    {
        predicateProperty = property;
        predicateValue = value;
        predicateRecord = nullptr;
        hasPredicate = true;
        return *this;
    }
    FetchDescriptor& whereLinked(const QString& property, Record* record)
    {
        predicateProperty = property;
        predicateValue = {};
        predicateRecord = record;
        hasPredicate = true;
        return *this;
    }
    FetchDescriptor& sortedBy(const QString& property, bool ascending = true)
    {
        sortBy.append({property, ascending});
        return *this;
    }
};

} // namespace store
