#pragma once

#include "platform/core/RawEnum.h"

// What became of a to-do when its day was closed.
enum class DayOutcome { Done, CarriedOver };

template <> struct RawEnum<DayOutcome> {
    static constexpr RawCases<DayOutcome, 2> cases{{
        {DayOutcome::Done, "done"},
        {DayOutcome::CarriedOver, "carriedOver"},
    }};
};
