/*
 * Gives each space its title, symbol and shortcut; the last two come from the enumerator's
 * position, so reordering the enum changes both.
 */
#include "state/MacSpace.h"

#include <iterator>

namespace {

// In declared order, like the raw values.
constexpr const char* kSymbolNames[] = {"house", "book.closed", "checkmark.square", "lightbulb",
                                        "chart.bar.xaxis"};
// Stops the build when a space lacks a symbol, but compares counts only, not order.
static_assert(std::size(kSymbolNames) == RawEnum<MacSpace>::cases.size());

} // namespace

namespace MacSpaces {

const QList<MacSpace>& allCases()
{
    static const QList<MacSpace> spaces = [] {
        const auto cases = ::allCases<MacSpace>();
        return QList<MacSpace>(cases.begin(), cases.end());
    }();
    return spaces;
}

QString title(MacSpace space)
{
    return space == MacSpace::home ? QStringLiteral("Command centre") : rawValue(space);
}

QString symbolName(MacSpace space)
{
    return QString::fromLatin1(kSymbolNames[static_cast<int>(space)]);
}

QKeySequence shortcut(MacSpace space)
{
    // Home is 0 and gets Ctrl+1; insights is 4 and gets Ctrl+5.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + static_cast<int>(space)));
}

} // namespace MacSpaces
