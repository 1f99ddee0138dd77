#pragma once

#include "model/WrapUpCard.h"
#include "platform/store/RecordDeclaration.h"

// A wrap-up of a period, made of cards in their order; kept and synchronised for the phone.
class WrapUp : public store::Record {
    QUORVEL_RECORD(WrapUp)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(QString, periodRaw, setPeriodRaw)
    QUORVEL_ATTRIBUTE(QDateTime, startDate, setStartDate)
    QUORVEL_ATTRIBUTE(QDateTime, endDate, setEndDate)
    QUORVEL_ATTRIBUTE(QList<WrapUpCard>, cards, setCards)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
    QUORVEL_ATTRIBUTE(std::optional<QDateTime>, viewedAt, setViewedAt)
};
