#pragma once

#include "platform/core/RawEnum.h"

// The status of a person or project; stored by raw value in Entity.statusRaw.
enum class EntityStatus { Active, Parked, Killed, Archived };

template <> struct RawEnum<EntityStatus> {
    static constexpr RawCases<EntityStatus, 4> cases{{
        {EntityStatus::Active, "active"},
        {EntityStatus::Parked, "parked"},
        {EntityStatus::Killed, "killed"},
        {EntityStatus::Archived, "archived"},
    }};
};
