#pragma once

#include "platform/store/RecordDeclaration.h"

class Entity;
class Entry;

// One mention of a person or project in an entry; it goes with either of them.
class Tag : public store::Record {
    QUORVEL_RECORD(Tag)
public:
    QUORVEL_TO_ONE(Entity, linkedEntity, setLinkedEntity)
    QUORVEL_TO_ONE(Entry, entry, setEntry)
    QUORVEL_ATTRIBUTE(double, sentiment, setSentiment, store::Default(0))
    QUORVEL_ATTRIBUTE(double, talkShare, setTalkShare, store::Default(0))
};

// Related classes come complete with this header, so their accessors can be used at once.
#include "model/Entity.h"
#include "model/Entry.h"
