#pragma once

#include "platform/store/RecordDeclaration.h"

// One dated measurement from the phone, kept and synchronised.
class Metric : public store::Record {
    QUORVEL_RECORD(Metric)
public:
    QUORVEL_ATTRIBUTE(QDateTime, date, setDate)
    QUORVEL_ATTRIBUTE(QString, sourceRaw, setSourceRaw)
    QUORVEL_ATTRIBUTE(QString, key, setKey)
    QUORVEL_ATTRIBUTE(double, value, setValue, store::Default(0))

    // The generic accessors by property name stay usable beside the typed value().
    using store::Record::setValue;
    using store::Record::value;
};
