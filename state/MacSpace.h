#pragma once

#include "platform/core/RawEnum.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <optional>

// The five spaces of the window, in dock and menu order.
enum class MacSpace { home, journal, todo, ideas, insights };

// The raw value is the space's identity and dock caption.
template <> struct RawEnum<MacSpace> {
    static constexpr RawCases<MacSpace, 5> cases{{
        {MacSpace::home, "Home"},
        {MacSpace::journal, "Journal"},
        {MacSpace::todo, "To-do"},
        {MacSpace::ideas, "Ideas"},
        {MacSpace::insights, "Insights"},
    }};
};

namespace MacSpaces {

// Every space in dock and menu order.
const QList<MacSpace>& allCases();

// The space's identity and dock caption: "Home", "Journal", "To-do", "Ideas", "Insights".
inline QString rawValue(MacSpace space)
{
    return toRaw(space);
}
// The space for exactly one of the five raw values, letter for letter; none for any other text.
inline std::optional<MacSpace> fromRawValue(const QString& rawValue)
{
    return fromRaw<MacSpace>(rawValue);
}
// The top bar's title: "Command centre" for home, the raw value for the others.
QString title(MacSpace space);
// The symbol the dock draws for the space ("house", "book.closed", …).
QString symbolName(MacSpace space);
// The menu shortcut: Ctrl and the space's position counted from 1.
QKeySequence shortcut(MacSpace space);

} // namespace MacSpaces
