#pragma once

#include "platform/core/RawEnum.h"

// Where a to-do came from; stored by raw value in TodoItem.sourceRaw.
enum class TodoSource { Session, Voice, Typed, Idea, Insight };

template <> struct RawEnum<TodoSource> {
    static constexpr RawCases<TodoSource, 5> cases{{
        {TodoSource::Session, "session"},
        {TodoSource::Voice, "voice"},
        {TodoSource::Typed, "typed"},
        {TodoSource::Idea, "idea"},
        {TodoSource::Insight, "insight"},
    }};
};
