#pragma once

#include <QMetaType>

namespace store {

// The slot of a long text not read from its row yet (internal to the store). A row made into a record
// leaves its long texts in the store; the first read of such a property reads it from the row, once
// for every reader. A fetch of records whose long texts nobody shows copies none of them.
struct UnreadText {};

// Texts of at least this many bytes wait in the store until they are read.
constexpr int kUnreadTextBytes = 8 * 1024;

} // namespace store

Q_DECLARE_METATYPE(store::UnreadText)
