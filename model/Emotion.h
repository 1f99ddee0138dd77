#pragma once

#include "platform/store/RecordDeclaration.h"

class Entry;

// A named emotion of an entry, kept and synchronised for the phone.
class Emotion : public store::Record {
    QUORVEL_RECORD(Emotion)
public:
    QUORVEL_ATTRIBUTE(QString, name, setName)
    QUORVEL_ATTRIBUTE(double, intensity, setIntensity, store::Default(0))
    QUORVEL_TO_ONE(Entry, entry, setEntry)
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Entry.h"
