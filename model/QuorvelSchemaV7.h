#pragma once

#include "platform/store/Schema.h"

// The journal's current schema, 7.0.0: nineteen record classes in a fixed order. Open the store
// with schema() (and, for older stores, the migration plan that ends with it).
struct QuorvelSchemaV7 {
    static store::Version versionIdentifier() { return {7, 0, 0}; }
    // The record classes' descriptions in schema order: Session, Entry, Score, Entity, Tag, Emotion,
    // Signal, ImportedNote, Metric, SearchChunk, TodoItem, DayRecord, Idea, CombineSuggestion,
    // IdeaThought, GratitudeItem, BehaviourTag, Insight, WrapUp.
    static QList<store::EntityPointer> models();
    // Built and validated once.
    static const store::SchemaVersion& schema();
};
