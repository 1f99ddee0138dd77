#pragma once

#include "platform/core/RawEnum.h"

// Where an idea stands; stored by raw value in Idea.statusRaw.
enum class IdeaStatus { New, Developing, Parked, Archived };

template <> struct RawEnum<IdeaStatus> {
    static constexpr RawCases<IdeaStatus, 4> cases{{
        {IdeaStatus::New, "new"},
        {IdeaStatus::Developing, "developing"},
        {IdeaStatus::Parked, "parked"},
        {IdeaStatus::Archived, "archived"},
    }};
};
