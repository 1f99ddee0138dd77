#pragma once

#include "platform/store/RecordDeclaration.h"

// A gratitude line from a session (named by id); kept and synchronised for the phone.
class GratitudeItem : public store::Record {
    QUORVEL_RECORD(GratitudeItem)
public:
    QUORVEL_ATTRIBUTE(QUuid, id, setId)
    QUORVEL_ATTRIBUTE(std::optional<QUuid>, sessionID, setSessionID)
    QUORVEL_ATTRIBUTE(QDateTime, day, setDay)
    QUORVEL_ATTRIBUTE(QDateTime, createdAt, setCreatedAt)
    QUORVEL_ATTRIBUTE(QString, text, setText)
    QUORVEL_ATTRIBUTE(QString, themeRaw, setThemeRaw)
    QUORVEL_ATTRIBUTE(QString, prompt, setPrompt)
};
