#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>

// An enumeration with a text raw value: the journal's enumerations (stored in record properties
// ending in "Raw" and inside coded values), the window's spaces, the owners of to-dos. Each one
// specialises RawEnum with its cases in declared order; the helpers below then give every one of
// them the same raw value rules.
template <typename E> struct RawEnum;

template <typename E>
concept RawEnumeration = requires
{
    {
        RawEnum<E>::cases.size()
        } -> std::convertible_to<std::size_t>;
};

template <RawEnumeration E> QString toRaw(E value)
{
    for (const auto& [candidate, raw] : RawEnum<E>::cases) {
        if (candidate == value)
            return QLatin1String(raw);
    }
    return {};
}

// Exact and case-sensitive: a raw value with other capitalisation or surrounding spaces is no case.
template <RawEnumeration E> std::optional<E> fromRaw(QStringView raw)
{
    for (const auto& [candidate, text] : RawEnum<E>::cases) {
        if (raw == QLatin1String(text))
            return candidate;
    }
    return std::nullopt;
}

// The cases in declared order.
template <RawEnumeration E> constexpr auto allCases()
{
    constexpr auto& cases = RawEnum<E>::cases;
    std::array<E, cases.size()> values{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        values[i] = cases[i].first;
    return values;
}

// The raw values in declared order, e.g. for the allowed values of a request schema.
template <RawEnumeration E> QStringList rawValues()
{
    QStringList values;
    for (const auto& [candidate, raw] : RawEnum<E>::cases)
        values.append(QLatin1String(raw));
    return values;
}

template <typename E, std::size_t N> using RawCases = std::array<std::pair<E, const char*>, N>;
