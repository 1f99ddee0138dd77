#pragma once

#include "platform/core/RawEnum.h"

// What a stretch of a recorded session was: free thinking or answers to follow-up questions.
enum class SegmentMode { Think, DigIn };

template <> struct RawEnum<SegmentMode> {
    static constexpr RawCases<SegmentMode, 2> cases{{
        {SegmentMode::Think, "think"},
        {SegmentMode::DigIn, "digIn"},
    }};
};
