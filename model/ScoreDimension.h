#pragma once

#include "platform/core/RawEnum.h"

// The eight dimensions an entry is scored on; stored by raw value in Score.dimensionRaw and
// Insight.scoreTypeRaw.
enum class ScoreDimension { Motivation, Happiness, Confidence, Energy, Stress, Clarity, Connection, Control };

template <> struct RawEnum<ScoreDimension> {
    static constexpr RawCases<ScoreDimension, 8> cases{{
        {ScoreDimension::Motivation, "motivation"},
        {ScoreDimension::Happiness, "happiness"},
        {ScoreDimension::Confidence, "confidence"},
        {ScoreDimension::Energy, "energy"},
        {ScoreDimension::Stress, "stress"},
        {ScoreDimension::Clarity, "clarity"},
        {ScoreDimension::Connection, "connection"},
        {ScoreDimension::Control, "control"},
    }};
};

// For display: the raw value with its first letter in upper case ("Connection").
QString label(ScoreDimension dimension);
