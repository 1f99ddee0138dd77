#pragma once

#include <QMetaType>
#include <QTest>

// What a test of a read does to the records it saved and reopened, before reading: the states a read of
// the store's rows must see through, as a fetch of the records would.
enum class UnsavedChange {
    None,     // nothing is in memory: every row is read from the store
    Held,     // some records are in memory, unchanged
    Inserted, // unsaved records inserted
    Edited,   // unsaved edits of saved records
    Deleted,  // saved records deleted, unsaved
};

Q_DECLARE_METATYPE(UnsavedChange)

// A row for each change, in a column "change".
inline void addUnsavedChangeRows()
{
    QTest::addColumn<UnsavedChange>("change");
    QTest::newRow("saved, none in memory") << UnsavedChange::None;
    QTest::newRow("some in memory") << UnsavedChange::Held;
    QTest::newRow("unsaved inserts") << UnsavedChange::Inserted;
    QTest::newRow("unsaved edits") << UnsavedChange::Edited;
    QTest::newRow("unsaved deletes") << UnsavedChange::Deleted;
}
