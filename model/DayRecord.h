#pragma once

#include "model/DayRecordItem.h"
#include "platform/store/RecordDeclaration.h"

// A closed day: its to-dos as they stood when the phone closed it. `day` is the start of the day, as
// TodoItem::day, and may repeat.
class DayRecord : public store::Record {
    QUORVEL_RECORD(DayRecord)
public:
    QUORVEL_ATTRIBUTE(QDateTime, day, setDay)
    QUORVEL_ATTRIBUTE(QList<DayRecordItem>, items, setItems)
    QUORVEL_ATTRIBUTE(QDateTime, closedAt, setClosedAt)
    QUORVEL_ATTRIBUTE(std::optional<QString>, notice, setNotice)
};
