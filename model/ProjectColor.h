#pragma once

#include "platform/core/RawEnum.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The ten colours a project can have, stored by name (the raw value) in Entity.colorKey and in the
// colorKey of day-record items and wrap-up cards. Declared order matters: the picker hands colours out
// in it and breaks ties by it.
enum class ProjectColor { Blue, Yellow, Purple, Green, Orange, Pink, Teal, Brown, Lime, White };

template <> struct RawEnum<ProjectColor> {
    static constexpr RawCases<ProjectColor, 10> cases{{
        {ProjectColor::Blue, "blue"},
        {ProjectColor::Yellow, "yellow"},
        {ProjectColor::Purple, "purple"},
        {ProjectColor::Green, "green"},
        {ProjectColor::Orange, "orange"},
        {ProjectColor::Pink, "pink"},
        {ProjectColor::Teal, "teal"},
        {ProjectColor::Brown, "brown"},
        {ProjectColor::Lime, "lime"},
        {ProjectColor::White, "white"},
    }};
};

// Colour names of older versions and the colour each now stands for.
const QHash<QString, ProjectColor>& projectColorAliases();

// The colour a stored name stands for: the colour of that exact name, else the colour of that exact
// older name, else white (also for no name). Never trims or folds case.
ProjectColor namedProjectColor(const std::optional<QString>& name);

// The next colour to give out, given those already given (repeats count): the first colour in declared
// order not yet given, else the least given, the earliest in declared order on a tie.
ProjectColor leastUsedProjectColor(const QList<ProjectColor>& taken);

// The colour asset that holds a project colour's value: "project-" followed by its name.
QString projectColorAssetName(ProjectColor color);
QColor projectColorValue(ProjectColor color);
