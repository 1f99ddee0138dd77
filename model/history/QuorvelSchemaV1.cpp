/*
 * Spells out the first journal schema as a table of names and types, which classes() returns and
 * schema() combines with the version number from the header. QuorvelMigrationPlan puts the result
 * at the head of its chain, and models() takes its entities from the same result, so both rest on
 * this one table. The rows refer to each other by plain strings, so a relationship's target class
 * and inverse must match the other row letter for letter.
 */
#include "model/history/QuorvelSchemaV1.h"

using namespace history::declare;
using store::AttributeType;
using store::DeleteRule;

// A to-many property names its target class, the delete rule and the to-one property that points
// back, while the to-one side gives just its own name and target. Entry's signals names
// sourceEntry, so Signal has to declare a to-one of that name to Entry. The other lists of Entry
// pair with a property called entry, and the tags of Entity with one called entity.
QList<history::FrozenClass> QuorvelSchemaV1::classes()
{
    // Deleting an Entry takes its scores, tags and emotions along (Cascade) but leaves its
    // sessions, signals and imported notes with an empty link (Nullify). A Tag has two owners and
    // goes with whichever is deleted first. Metric has no relationships and SearchChunk holds
    // entryID and sessionID as bare UUIDs, so no delete rule here reaches either. A third argument
    // to attribute is a default: isConfirmed starts true for Entity but has no default in Score
    // and Signal.
    return {
        {"Session",
         {
             unique("id", AttributeType::Uuid),
             attribute("date", AttributeType::Date),
             attribute("typeRaw", AttributeType::String),
             optional("audioFileName", AttributeType::String),
             attribute("duration", AttributeType::Double),
             attribute("transcript", AttributeType::String),
             attribute("segments", AttributeType::ValueList),
             attribute("digInQuestions", AttributeType::ValueList),
             attribute("statusRaw", AttributeType::String),
             optional("lastError", AttributeType::String),
             toOne("entry", "Entry"),
         }},
        {"Entry",
         {
             unique("id", AttributeType::Uuid),
             attribute("day", AttributeType::Date),
             attribute("title", AttributeType::String),
             attribute("text", AttributeType::String),
             attribute("generatedText", AttributeType::String),
             optional("userEditedAt", AttributeType::Date),
             attribute("photoDescriptions", AttributeType::StringList),
             attribute("photoAssetIDs", AttributeType::StringList),
             attribute("tomorrowsThree", AttributeType::ValueList),
             attribute("notesAdded", AttributeType::Bool),
             attribute("isReviewed", AttributeType::Bool, false),
             attribute("createdAt", AttributeType::Date),
             toMany("sessions", "Session", DeleteRule::Nullify, "entry"),
             toMany("scores", "Score", DeleteRule::Cascade, "entry"),
             toMany("tags", "Tag", DeleteRule::Cascade, "entry"),
             toMany("emotions", "Emotion", DeleteRule::Cascade, "entry"),
             toMany("signals", "Signal", DeleteRule::Nullify, "sourceEntry"),
             toMany("importedNotes", "ImportedNote", DeleteRule::Nullify, "entry"),
         }},
        {"Score",
         {
             attribute("dimensionRaw", AttributeType::String),
             attribute("proposedValue", AttributeType::Int),
             optional("confirmedValue", AttributeType::Int),
             attribute("reason", AttributeType::String),
             attribute("isConfirmed", AttributeType::Bool),
             toOne("entry", "Entry"),
         }},
        {"Entity",
         {
             unique("id", AttributeType::Uuid),
             attribute("name", AttributeType::String),
             attribute("kindRaw", AttributeType::String),
             attribute("aliases", AttributeType::StringList),
             attribute("createdAt", AttributeType::Date),
             optional("priorityRank", AttributeType::Int),
             attribute("statusRaw", AttributeType::String),
             attribute("isGoal", AttributeType::Bool),
             attribute("isConfirmed", AttributeType::Bool, true),
             optional("pulseSnoozedUntil", AttributeType::Date),
             toMany("tags", "Tag", DeleteRule::Cascade, "entity"),
         }},
        {"Tag",
         {
             toOne("entity", "Entity"),
             toOne("entry", "Entry"),
             attribute("sentiment", AttributeType::Double),
             attribute("talkShare", AttributeType::Double),
         }},
        {"Emotion",
         {
             attribute("name", AttributeType::String),
             attribute("intensity", AttributeType::Double),
             toOne("entry", "Entry"),
         }},
        {"Signal",
         {
             unique("id", AttributeType::Uuid),
             attribute("kindRaw", AttributeType::String),
             attribute("text", AttributeType::String),
             attribute("statusRaw", AttributeType::String),
             optional("dueDate", AttributeType::Date),
             optional("followUpDate", AttributeType::Date),
             attribute("isConfirmed", AttributeType::Bool),
             attribute("createdAt", AttributeType::Date),
             toOne("sourceEntry", "Entry"),
         }},
        {"ImportedNote",
         {
             unique("id", AttributeType::Uuid),
             attribute("title", AttributeType::String),
             attribute("body", AttributeType::String),
             attribute("lastModified", AttributeType::Date),
             attribute("receivedAt", AttributeType::Date),
             unique("contentHash", AttributeType::String),
             attribute("isProcessed", AttributeType::Bool),
             toOne("entry", "Entry"),
         }},
        {"Metric",
         {
             attribute("date", AttributeType::Date),
             attribute("sourceRaw", AttributeType::String),
             attribute("key", AttributeType::String),
             attribute("value", AttributeType::Double),
         }},
        {"SearchChunk",
         {
             unique("key", AttributeType::String),
             attribute("entryID", AttributeType::Uuid),
             optional("sessionID", AttributeType::Uuid),
             attribute("day", AttributeType::Date),
             attribute("kindRaw", AttributeType::String),
             attribute("text", AttributeType::String),
             attribute("textHash", AttributeType::String),
             attribute("vector", AttributeType::Data),
         }},
    };
}

// The version must stay equal to the {1, 0, 0} from which the plan's first stage starts. The table
// has to go on describing what version-1 stores hold, so a change to the model belongs in a newer
// schema.
store::SchemaVersion QuorvelSchemaV1::schema()
{
    return history::frozenSchema(versionIdentifier(), classes());
}
