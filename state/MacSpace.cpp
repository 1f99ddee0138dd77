#include "state/MacSpace.h"

namespace {

struct SpaceInfo {
    MacSpace space;
    const char* rawValue;
    const char* symbolName;
};

constexpr SpaceInfo kSpaces[] = {
    {MacSpace::home, "Home", "house"},
    {MacSpace::journal, "Journal", "book.closed"},
    {MacSpace::todo, "To-do", "checkmark.square"},
    {MacSpace::ideas, "Ideas", "lightbulb"},
    {MacSpace::insights, "Insights", "chart.bar.xaxis"},
};

const SpaceInfo& info(MacSpace space)
{
    return kSpaces[static_cast<int>(space)];
}

} // namespace

namespace MacSpaces {

const QList<MacSpace>& allCases()
{
    static const QList<MacSpace> spaces = [] {
        QList<MacSpace> list;
        for (const SpaceInfo& space : kSpaces)
            list << space.space;
        return list;
    }();
    return spaces;
}

QString rawValue(MacSpace space)
{
    return QString::fromLatin1(info(space).rawValue);
}

std::optional<MacSpace> fromRawValue(const QString& rawValue)
{
    for (const SpaceInfo& space : kSpaces) {
        if (rawValue == QLatin1String(space.rawValue))
            return space.space;
    }
    return std::nullopt;
}

QString title(MacSpace space)
{
    return space == MacSpace::home ? QStringLiteral("Command centre") : rawValue(space);
}

QString symbolName(MacSpace space)
{
    return QString::fromLatin1(info(space).symbolName);
}

QKeySequence shortcut(MacSpace space)
{
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + static_cast<int>(space)));
}

} // namespace MacSpaces
