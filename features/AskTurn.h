#pragma once

#include "features/AskAnswer.h"

#include <QUuid>
#include <optional>

// One question of an ask conversation and its outcome. The ask sheet owns the list of turns: it adds
// a turn with a new id when the person asks and fills in the answer or the error's description.
struct AskTurn {
    QUuid id = QUuid::createUuid();
    QString question;
    std::optional<AskAnswer> answer;
    std::optional<QString> error;

    friend bool operator==(const AskTurn&, const AskTurn&) = default;
};
