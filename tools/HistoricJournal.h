#pragma once

#include "platform/store/Schema.h"
#include "tools/JournalSeeder.h"

#include <QMap>
#include <QString>

struct HistoricSummary {
    // What the seeder wrote into the current schema, by class.
    SeedSummary seeded;
    // Records of the older version written, by class.
    QMap<QString, int> written;
    // Records left out because they repeat a value the older version holds unique, by class.
    QMap<QString, int> leftOut;
};

// Writes, into a new store file, the journal a build of an older schema version would have written:
// the seeder's journal, copied record by record into the classes and properties that version has.
class HistoricJournal {
public:
    // Seeds the current journal into a temporary store, creates the store at `path` under `schema`
    // (so the file carries that version) and copies every record of the classes the version has,
    // property by property by name; a mention's `entity` comes from its current `linkedEntity`. Links
    // are set once every record exists, and the store is saved once. Where the version has both links
    // of a mention, a third of the mentions hold the first link only, a third both links to the same
    // entity, and a third a first link to another entity than the second (the current one).
    //
    // Where the seed repeats a value the version holds unique, the first record is kept and the others
    // are left out (that build could not have stored them). Throws std::logic_error when an attribute
    // of the version has no current counterpart of the same type, and store::StoreError when the store
    // cannot be written.
    static HistoricSummary write(const QString& path, const store::SchemaVersion& schema,
                                 const SeedOptions& options);
};
