#pragma once

#include <QMetaType>

namespace store {
class Record;

// A to-one slot once its target is in memory (internal to the store).
struct RecordLink {
    Record* record = nullptr;
};
} // namespace store

Q_DECLARE_METATYPE(store::RecordLink)
