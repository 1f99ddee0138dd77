#pragma once

#include "platform/store/RecordDeclaration.h"

class Entry;

// One score of an entry on one dimension (dimensionRaw holds a ScoreDimension raw value).
class Score : public store::Record {
    QUORVEL_RECORD(Score)
public:
    QUORVEL_ATTRIBUTE(QString, dimensionRaw, setDimensionRaw)
    QUORVEL_ATTRIBUTE(qint64, proposedValue, setProposedValue, store::Default(0))
    QUORVEL_ATTRIBUTE(std::optional<qint64>, confirmedValue, setConfirmedValue)
    QUORVEL_ATTRIBUTE(QString, reason, setReason)
    QUORVEL_ATTRIBUTE(bool, isConfirmed, setIsConfirmed)
    QUORVEL_TO_ONE(Entry, entry, setEntry)

    // The effective value: the confirmed value when there is one (0 included), else the proposed
    // one. isConfirmed plays no part.
    qint64 value() const;
    using store::Record::value;
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Entry.h"
